// What the DOS file services share among their files: host errors as DOS
// errors (dos_errors.cpp), the injected faults (file_faults.cpp), DOS names
// resolved on the host (dos_names.cpp) and the open files
// (dos_file_table.cpp), which the whole-file services (file_replace.cpp,
// file_append.cpp) use too. Not for the programs: dos_files.h is theirs.
#pragma once
#include <sys/types.h>

#include <cstddef>
#include <string>
#include <vector>

#include "pc/dos_files.h"

namespace pc {

// The largest file DOS can hold (FAT16): writes beyond it are a full disk.
constexpr long kMaxFileSize = 0x7FFFFFFFL;

// --- Host errors as DOS errors (dos_errors.cpp) --------------------------------
enum class Doing { Reading, Writing, Other };
int DosErrorFromErrno(int error, Doing doing);
[[noreturn]] void ThrowErrno(int error, const std::string& name, Doing doing = Doing::Other);

// --- Injected faults (file_faults.cpp) ------------------------------------------
// Fails (or kills the program) here when a fault of the kind is armed and
// its skips are used up.
void CheckFault(FileFault kind, const std::string& name);

// --- DOS names on the host (dos_names.cpp) --------------------------------------
// The DOS name as host path components, and whether it starts at the root.
struct SplitName {
  bool fromRoot = false;
  std::vector<std::string> parts;
};
SplitName SplitDosName(const std::string& name);
std::string JoinHost(const std::string& directory, const std::string& entry);
bool IsDirectory(const std::string& host);

// A DOS name on the host: `missing` is 0 when the entry exists (host is
// its path), kDosFileNotFound when only the last component is missing
// (host is its directory plus the name as spelled), kDosPathNotFound when a
// directory on the way is missing.
struct Resolved {
  std::string host;
  std::string directory;  // host path of the directory holding it
  int missing = 0;
};
Resolved ResolveParts(const SplitName& split, size_t count);
Resolved Resolve(const std::string& name);
// DOS's read-only attribute: no write permission for us, or no write bit
// at all (root can write anything, DOS cannot).
bool IsReadOnly(const std::string& host);
// Flushes the directory so a rename in it survives a crash.
void FlushDirectory(const std::string& directory, const std::string& name);

// --- The open files (dos_file_table.cpp) ----------------------------------------
struct OpenFile {
  bool open = false;
  int fd = -1;
  FileMode mode = FileMode::Input;
  bool writable = false;
  int recordLength = 1;
  std::string name;  // as the program gave it, for error messages
  dev_t device = 0;  // identity of the file, so every handle on it
  ino_t inode = 0;   // sees this program's changes of its length
  long length = 0;
  // Text reading: a window of the file and where the next read starts.
  std::string text;
  size_t textPos = 0;
  long readPos = 0;
  bool textEnd = false;  // no more bytes, or a Ctrl-Z was reached
};

// Writes all bytes at `position` or fails having added nothing past the old
// end (a full disk leaves the file as the earlier writes made it).
void WriteFully(OpenFile& file, long position, const char* data, size_t count);

}  // namespace pc
