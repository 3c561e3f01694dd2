// Files with DOS semantics.
//
// Names are matched without regard to case within their directory
// ("order.inf" opens ORDER.INF); a new file gets the name as spelled. When
// several files differ only by case, the first in byte order of their names
// is taken. A failing service throws DosError (dos.h) naming the file.
#pragma once
#include <cstdint>
#include <string>

namespace pc {

enum class FileMode {
  Input,   // text read: CR LF or LF line ends, a Ctrl-Z ends the file
  Output,  // truncate or create
  Append,  // create or add at the end
  Random,  // records of a fixed length, read and write; created when missing
  Binary,  // bytes at positions, read and write; created when missing
};

// Opens a file and returns its handle (1 and up). `shared` opens for shared
// reading (the door's network mode); on Linux it changes nothing.
int FileOpen(const std::string& name, FileMode mode, int recordLength = 128, bool shared = false);
void FileClose(int handle);
void FileCloseAll();
bool FileIsOpen(int handle);

// Text files.
bool FileReadLine(int handle, std::string& line);  // false at the end
bool FileAtEnd(int handle);
void FileWrite(int handle, const std::string& bytes);  // Output / Append / Binary at end

// Random-access files; records count from 1. A record read past the end
// comes back as zero bytes, as BASIC's GET gives it.
std::string FileReadRecord(int handle, long recordNumber);
void FileWriteRecord(int handle, long recordNumber, const std::string& record);
int FileRecordLength(int handle);

// Binary files; positions count from 0.
std::string FileReadAt(int handle, long position, long count);
void FileWriteAt(int handle, long position, const std::string& bytes);

long FileLength(int handle);
void FileFlush(int handle);  // to the disk

// Directory search with an attribute mask: 0 when an entry matches, else
// the DOS error (2 file not found, 18 no more files, ...).
int FindFirst(const std::string& name, uint8_t attributes);

void FileDelete(const std::string& name);
// DOS rename: fails with access denied when the new name exists.
void FileRename(const std::string& oldName, const std::string& newName);
// Puts `source` in the place of `target` in one step (flushed first), so a
// crash leaves either the old target or the new one.
void FileReplace(const std::string& source, const std::string& target);
// Writes a whole file crash-safe: beside it, flushed, then renamed over it.
void FileWriteWhole(const std::string& name, const std::string& bytes);

// The host path a DOS name refers to (the existing file when one matches
// without regard to case, else the name as spelled).
std::string HostPath(const std::string& name);

// Fault injection for tests: the next operation of the kind fails with the
// DOS error given (after `skip` successful ones).
enum class FileFault { Open, Read, Write, Flush, Rename, Delete };
void InjectFileFault(FileFault kind, int dosError, int skip = 0);
void ClearFileFaults();

}  // namespace pc
