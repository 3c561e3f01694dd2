// Files with DOS semantics.
//
// Names are matched without regard to case within their directory
// ("order.inf" opens ORDER.INF); a new file gets the name as spelled. When
// several files differ only by case, the first in byte order of their names
// is taken ("ORDER.INF" before "Order.inf" before "order.inf"), whatever the
// spelling asked for, so every spelling reaches the same file as on DOS.
// "\" and "/" both separate components (empty ones are skipped); a drive
// prefix ("C:") is dropped, and a name that then starts with a separator
// starts at the root.
// A failing service throws DosError (dos.h) naming the file.
//
// Read-only: a file without write permission (or without any write bit,
// which is how DOS's read-only attribute looks here) cannot be opened for
// writing or deleted (access denied), even by root.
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

// A record number below 1, a negative position or count, or a record length
// outside 1..32767.
constexpr int kDosInvalidParameter = 87;

// Opens a file and returns its handle (the lowest free one, 1 and up).
// `shared` opens for shared reading (the door's network mode); on Linux it
// changes nothing. Random and Binary fall back to reading only for a file
// that cannot be written; a write through such a handle is access denied.
// A service used on a handle of the wrong mode is access denied; a handle
// that is not open is DosError 6.
int FileOpen(const std::string& name, FileMode mode, int recordLength = 128, bool shared = false);
void FileClose(int handle);
void FileCloseAll();
bool FileIsOpen(int handle);

// Text files. A line ends at LF; a CR just before it (or before the end)
// is dropped; a last line without an end is still a line; a Ctrl-Z ends the
// file. Writes go straight to the file (no buffer to lose).
bool FileReadLine(int handle, std::string& line);  // false at the end
bool FileAtEnd(int handle);
void FileWrite(int handle, const std::string& bytes);  // Output / Append / Binary at end

// Random-access files; records count from 1. A record read past the end
// comes back as zero bytes, as BASIC's GET gives it (a short last record is
// filled up with zeros). A record written shorter than the record length is
// filled up with zeros; a longer one is an invalid parameter. Writing past
// the end extends the file (the gap reads as zeros).
std::string FileReadRecord(int handle, long recordNumber);
void FileWriteRecord(int handle, long recordNumber, const std::string& record);

// Binary files (and Random ones); positions count from 0. A read near the
// end gives only the bytes there are.
std::string FileReadAt(int handle, long position, long count);
void FileWriteAt(int handle, long position, const std::string& bytes);

// The length as this program has seen and made it (kept up to date by its
// own writes through any handle; no system call).
long FileLength(int handle);
void FileFlush(int handle);  // to the disk (fsync)

// Directory search with an attribute mask: 0 when an entry matches, else
// the DOS error: 2 when no entry has the name, 18 when entries match the
// name but not the mask or a wildcard pattern matches nothing, 3 when the
// directory is missing. Plain files always count; hidden ones (a name
// beginning with ".") and directories only with their bits in the mask.
// "*" and "?" work as wildcards in the last component ("*.*" is every name).
int FindFirst(const std::string& name, uint8_t attributes);
// True when a plain file of the name is there (the search with no bits).
inline bool FileFound(const std::string& name) {
  return FindFirst(name, 0) == 0;
}

void FileDelete(const std::string& name);
// Puts `source` in the place of `target` in one step (flushed first, the
// directory flushed after), so a crash leaves either the old target or the
// new one. An existing target keeps its spelling.
void FileReplace(const std::string& source, const std::string& target);
// A whole file's bytes (opened binary, closed again whatever happens).
std::string FileReadWhole(const std::string& name);
// Writes a whole file crash-safe: beside it (a hidden "." name in the same
// directory), flushed, then renamed over it; on any failure the old file is
// untouched and nothing is left beside it. A symbolic link stands for its
// target, which is the file replaced (or made), the link staying as it
// is. A name that is there but is no plain file (a device, a pipe) is
// written straight to instead, and so is one that leads to a program's
// open file (/dev/stdout, /dev/fd/N), at its end.
void FileWriteWhole(const std::string& name, const std::string& bytes);
// Adds `bytes` at the end of a file (created when missing) as one piece:
// under an exclusive record lock on the whole file (fcntl, which NFS carries
// between machines), so that other programs adding the same way, on this
// machine or another, never come in between, and flushed. On any failure
// the file is left as it was. Waits as long as another holds the lock.
void FileAppendWhole(const std::string& name, const std::string& bytes);
// The same without waiting: false, and nothing written, while another
// holds the file's lock. For a program that waits at its own idle point.
bool FileTryAppendWhole(const std::string& name, const std::string& bytes);

// The host path a DOS name refers to (the existing file when one matches
// without regard to case, else the name as spelled).
std::string HostPath(const std::string& name);
// Whether two names reach one and the same existing file (names matched
// without regard to case, links followed, hard links seen as one).
bool SameFile(const std::string& a, const std::string& b);

// A file's identity: its inode number (the same under every name it is
// renamed to, and from every machine sharing the folder) and its length as
// the file system gives it now.
struct FileIdentity {
  uint64_t inode = 0;
  long length = 0;
};
FileIdentity FileIdentityOf(int handle);
// The file a name refers to now; false when there is none.
bool FileIdentityAt(const std::string& name, FileIdentity& identity);
// Renames `source` to `target` in one step, over an existing target (which
// keeps its spelling). Nothing is flushed: see DirectoryFlush.
void FileRename(const std::string& source, const std::string& target);
// Flushes the directory that holds `name`, so that the renames, new files
// and deletions made in it survive a crash.
void DirectoryFlush(const std::string& name);

// Fault injection for tests: the next operation of the kind fails with the
// DOS error given (after `skip` successful ones), once, before it changes
// anything. Each service call counts once: Open (FileOpen and the file
// FileWriteWhole creates), Read (each line, record or ReadAt), Write (each
// write service and FileWriteWhole's write), Flush (FileFlush and the
// flushes of FileReplace, FileWriteWhole and FileAppendWhole), Rename (the
// renames of FileReplace, FileWriteWhole and FileRename), Delete
// (FileDelete), DirectoryFlush (DirectoryFlush).
enum class FileFault { Open, Read, Write, Flush, Rename, Delete, DirectoryFlush };
void InjectFileFault(FileFault kind, int dosError, int skip = 0);
// Instead of failing, the operation ends the program there and then with
// SIGKILL, as kill -9 or a power cut would stop it: nothing after it runs.
void InjectFileKill(FileFault kind, int skip = 0);
void ClearFileFaults();

}  // namespace pc
