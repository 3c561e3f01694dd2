// The open DOS files: handles, the open modes the programs use, text,
// record and binary access, lengths every handle shares, and identities.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "pc/devices.h"
#include "pc/dos.h"
#include "pc/file_services.h"

namespace pc {

namespace {

// Keeps the program's open files in one table and turns numbered handles into reads, writes and
// length queries on host descriptors. Opening resolves the DOS name, opens the host file and fills
// a slot; later calls fetch that slot through FileFor, check its mode where that matters, and pass
// explicit positions to ReadFully or WriteFully. Text input goes through a window in the slot that
// FillText refills and TextAtEnd closes at a Ctrl-Z. Each slot caches the file's length, and an
// open or a growing write copies it to the other open slots on the same file.
constexpr int kMaxRecordLength = 32767;
constexpr size_t kTextChunk = 16384;
constexpr char kCtrlZ = '\x1A';

// Handle n is openFiles[n - 1].
struct FileTable {
  // Closed slots stay in place so that other handles keep their numbers. Growing the vector can
  // move the slots, so a reference from FileFor must not be held across FileOpen.
  std::vector<OpenFile> openFiles;
};

FileTable fileTable;

OpenFile& FileFor(int handle) {
  if (handle < 1 || handle > static_cast<int>(fileTable.openFiles.size()) ||
      !fileTable.openFiles[static_cast<size_t>(handle - 1)].open) {
    throw DosError(kDosBadHandle, "");
  }
  return fileTable.openFiles[static_cast<size_t>(handle - 1)];
}

// Tests the mode asked for at opening. Whether the host let us write is a separate flag, checked
// in WriteFully.
void RequireMode(const OpenFile& file, std::initializer_list<FileMode> modes) {
  for (FileMode mode : modes) {
    if (file.mode == mode) return;
  }
  throw DosError(kDosAccessDenied, file.name);
}

// Every handle on the same file sees the length this program gave it.
void ShareLength(const OpenFile& file) {
  for (OpenFile& other : fileTable.openFiles) {
    // Inode numbers are unique only within one file system, so the device must match too.
    if (other.open && other.device == file.device && other.inode == file.inode) {
      other.length = file.length;
    }
  }
}

void CloseSlot(OpenFile& file) {
  // The result of this close is dropped; FileClose closes the descriptor itself to report errors,
  // and passes a slot whose fd is already -1.
  if (file.fd >= 0) close(file.fd);
  file = OpenFile{};
}

// Reads up to `count` bytes at `position` into `out`; gives the bytes read.
size_t ReadFully(OpenFile& file, long position, char* out, size_t count) {
  size_t done = 0;
  while (done < count) {
    ssize_t got = pread(file.fd, out + done, count - done, position + static_cast<long>(done));
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) ThrowErrno(errno, file.name, Doing::Reading);
    // End of file: the caller gets a count smaller than it asked for.
    if (got == 0) break;
    done += static_cast<size_t>(got);
  }
  return done;
}

// Makes sure unread text is in the window; false when the file has no
// more bytes.
bool FillText(OpenFile& file) {
  if (file.textPos < file.text.size()) return true;
  if (file.textEnd) return false;
  file.text.resize(kTextChunk);
  size_t got = ReadFully(file, file.readPos, file.text.data(), kTextChunk);
  file.text.resize(got);
  file.textPos = 0;
  // readPos is where the next window starts, not where the next character is; that is textPos
  // within the window.
  file.readPos += static_cast<long>(got);
  // This sticks: once the end is seen, text added to the file later is not read through this
  // handle.
  if (got == 0) file.textEnd = true;
  return got > 0;
}

bool TextAtEnd(OpenFile& file) {
  if (!FillText(file)) return true;
  if (file.text[file.textPos] == kCtrlZ) {
    // With the window emptied and textEnd set, FillText refuses from now on, so bytes after the
    // Ctrl-Z are never delivered.
    file.textEnd = true;
    file.text.clear();
    file.textPos = 0;
    return true;
  }
  return false;
}

int OpenFlags(FileMode mode) {
  switch (mode) {
    case FileMode::Input:
      return O_RDONLY;
    case FileMode::Output:
      return O_WRONLY | O_CREAT | O_TRUNC;
    case FileMode::Append:
      // No O_APPEND: on Linux it makes pwrite ignore its position. FileWrite supplies the end
      // itself.
      return O_WRONLY | O_CREAT;
    case FileMode::Random:
    case FileMode::Binary:
      return O_RDWR | O_CREAT;
  }
  return O_RDONLY;
}

}  // namespace

// Writes all bytes at `position` or fails having added nothing past the old
// end (a full disk leaves the file as the earlier writes made it).
void WriteFully(OpenFile& file, long position, const char* data, size_t count) {
  CheckFault(FileFault::Write, file.name);
  if (!file.writable) throw DosError(kDosAccessDenied, file.name);
  if (count == 0) return;
  // Subtracting avoids overflow in position + count. With 7 bytes of room left, a write of 7
  // passes and one of 8 is a full disk.
  if (position > kMaxFileSize || static_cast<long>(count) > kMaxFileSize - position) {
    throw DosError(kDosDiskFull, file.name);
  }
  long oldLength = file.length;
  size_t done = 0;
  while (done < count) {
    ssize_t written =
        pwrite(file.fd, data + done, count - done, position + static_cast<long>(done));
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) {
      // Saved before ftruncate can change errno. A write of zero bytes counts as a full disk.
      int error = written < 0 ? errno : ENOSPC;
      // With an old length of 100, a 50-byte write at 80 that stops after 30 has reached 110, so
      // the file is cut back to 100. Bytes 80 to 99 keep the new data.
      if (position + static_cast<long>(done) > oldLength) {
        // Best effort: the part of this write past the old end goes again.
        int ignored = ftruncate(file.fd, oldLength);
        (void)ignored;
      }
      ThrowErrno(error, file.name, Doing::Writing);
    }
    done += static_cast<size_t>(written);
  }
  long end = position + static_cast<long>(count);
  if (end > file.length) {
    file.length = end;
    ShareLength(file);
  }
}

// ---------------------------------------------------------------------------
// Opening and closing

int FileOpen(const std::string& name, FileMode mode, int recordLength, bool shared) {
  (void)shared;  // sharing is the host's default
  CheckFault(FileFault::Open, name);
  if (mode == FileMode::Random && (recordLength < 1 || recordLength > kMaxRecordLength)) {
    throw DosError(kDosInvalidParameter, name);
  }
  // A name such as "C:\" has no components left to open.
  if (SplitDosName(name).parts.empty()) throw DosError(kDosFileNotFound, name);
  Resolved resolved = Resolve(name);
  if (resolved.missing == kDosPathNotFound) throw DosError(kDosPathNotFound, name);
  if (resolved.missing == kDosFileNotFound && mode == FileMode::Input) {
    throw DosError(kDosFileNotFound, name);
  }

  bool writable = mode != FileMode::Input;
  int flags = OpenFlags(mode) | O_CLOEXEC | O_NOCTTY;
  int fd = -1;
  // Checked before open, because root could otherwise open, and for Output truncate, a file
  // without write bits. The errno set here leads into the fallback below.
  if (writable && resolved.missing == 0 && IsReadOnly(resolved.host)) {
    errno = EACCES;
  } else {
    fd = open(resolved.host.c_str(), flags, 0666);
  }
  // Random and Binary fall back to reading a protected file; later writes then fail with access
  // denied. Output and Append fail at once.
  if (fd < 0 && (mode == FileMode::Random || mode == FileMode::Binary) && resolved.missing == 0 &&
      (errno == EACCES || errno == EPERM || errno == EROFS)) {
    writable = false;
    fd = open(resolved.host.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
  }
  if (fd < 0) ThrowErrno(errno, name);
  struct stat st;
  if (fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
    close(fd);
    throw DosError(kDosAccessDenied, name);
  }

  // The lowest free slot is reused: with 1, 2 and 3 open, closing 2 makes the next open return 2.
  size_t slot = 0;
  while (slot < fileTable.openFiles.size() && fileTable.openFiles[slot].open) ++slot;
  if (slot == fileTable.openFiles.size()) fileTable.openFiles.emplace_back();
  OpenFile& file = fileTable.openFiles[slot];
  file.open = true;
  file.fd = fd;
  file.mode = mode;
  file.writable = writable;
  // At least 1 in each mode, so the record functions can divide by it.
  file.recordLength = mode == FileMode::Random ? recordLength : 1;
  file.name = name;
  file.device = st.st_dev;
  file.inode = st.st_ino;
  // A truncation shows in every handle on the file.
  file.length = static_cast<long>(st.st_size);
  ShareLength(file);
  return static_cast<int>(slot) + 1;
}

void FileClose(int handle) {
  OpenFile& file = FileFor(handle);
  std::string name = file.name;
  int fd = file.fd;
  // Hides the descriptor from CloseSlot so that it is closed once, below. The slot is free even if
  // that close reports an error.
  file.fd = -1;
  CloseSlot(file);
  if (close(fd) != 0 && errno != EINTR) ThrowErrno(errno, name, Doing::Writing);
}

void FileCloseAll() {
  for (OpenFile& file : fileTable.openFiles) {
    if (file.open) CloseSlot(file);
  }
  fileTable.openFiles.clear();
}

bool FileIsOpen(int handle) {
  return handle >= 1 && handle <= static_cast<int>(fileTable.openFiles.size()) &&
         fileTable.openFiles[static_cast<size_t>(handle - 1)].open;
}

void FilesReset() {
  FileCloseAll();
  ClearFileFaults();
}

// ---------------------------------------------------------------------------
// Text files

bool FileReadLine(int handle, std::string& line) {
  OpenFile& file = FileFor(handle);
  RequireMode(file, {FileMode::Input});
  CheckFault(FileFault::Read, file.name);
  line.clear();
  // Tells the end of the text from a blank line, which returns true with an empty string.
  if (TextAtEnd(file)) return false;
  while (FillText(file)) {
    const char* start = file.text.data() + file.textPos;
    size_t available = file.text.size() - file.textPos;
    // The line's end, then a Ctrl-Z before it: two quick scans.
    const void* newline = std::memchr(start, '\n', available);
    size_t n = newline ? size_t(static_cast<const char*>(newline) - start) : available;
    // For "AB", Ctrl-Z, "CD" and a newline, n drops from 5 to 2: the line is "AB" and the next
    // call returns false.
    if (const void* end = std::memchr(start, kCtrlZ, n))
      n = size_t(static_cast<const char*>(end) - start);
    line.append(start, n);
    file.textPos += n;
    // When n equals available, the window ran out before the line did, and the loop refills it and
    // appends the rest.
    if (n < available) {
      if (start[n] == '\n') ++file.textPos;  // a Ctrl-Z stays to end the file
      break;
    }
  }
  // Done after the loop because the carriage return and its newline may fall in different windows.
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return true;
}

bool FileAtEnd(int handle) {
  OpenFile& file = FileFor(handle);
  RequireMode(file, {FileMode::Input});
  return TextAtEnd(file);
}

void FileWrite(int handle, const std::string& bytes) {
  OpenFile& file = FileFor(handle);
  RequireMode(file, {FileMode::Output, FileMode::Append, FileMode::Binary});
  // The shared length makes writes through two handles on one file follow each other instead of
  // overlapping.
  WriteFully(file, file.length, bytes.data(), bytes.size());
}

// ---------------------------------------------------------------------------
// Random-access and binary files

std::string FileReadRecord(int handle, long recordNumber) {
  OpenFile& file = FileFor(handle);
  RequireMode(file, {FileMode::Random});
  CheckFault(FileFault::Read, file.name);
  if (recordNumber < 1) throw DosError(kDosInvalidParameter, file.name);
  std::string record(static_cast<size_t>(file.recordLength), '\0');
  // Checked before multiplying, so a huge record number cannot overflow; it reads as zeros, like
  // any record past the end.
  if (recordNumber - 1 >= kMaxFileSize / file.recordLength) return record;
  long position = (recordNumber - 1) * file.recordLength;
  if (position >= file.length) return record;  // past the end
  // A partial last record keeps its zero padding: with records of 128 and a length of 300, record
  // 3 starts at 256 and gets 44 bytes and 84 zeros.
  ReadFully(file, position, record.data(), record.size());
  return record;
}

void FileWriteRecord(int handle, long recordNumber, const std::string& record) {
  OpenFile& file = FileFor(handle);
  RequireMode(file, {FileMode::Random});
  if (recordNumber < 1 || record.size() > static_cast<size_t>(file.recordLength)) {
    throw DosError(kDosInvalidParameter, file.name);
  }
  if (recordNumber - 1 > kMaxFileSize / file.recordLength) throw DosError(kDosDiskFull, file.name);
  long position = (recordNumber - 1) * file.recordLength;
  if (record.size() == static_cast<size_t>(file.recordLength)) {
    WriteFully(file, position, record.data(), record.size());
  } else {
    // Padded to full length, so no tail of an older record stays behind a shorter one.
    std::string full = record;
    full.resize(static_cast<size_t>(file.recordLength), '\0');
    WriteFully(file, position, full.data(), full.size());
  }
}

std::string FileReadAt(int handle, long position, long count) {
  OpenFile& file = FileFor(handle);
  RequireMode(file, {FileMode::Binary, FileMode::Random});
  CheckFault(FileFault::Read, file.name);
  if (position < 0 || count < 0) throw DosError(kDosInvalidParameter, file.name);
  if (position >= file.length) return "";
  // Clamping before allocating keeps a huge count harmless: at position 90 of 100, asking for 50
  // gives 10.
  long available = file.length - position;
  std::string bytes(static_cast<size_t>(count < available ? count : available), '\0');
  // Cuts the result if the host file has become shorter than the cached length.
  bytes.resize(ReadFully(file, position, bytes.data(), bytes.size()));
  return bytes;
}

void FileWriteAt(int handle, long position, const std::string& bytes) {
  OpenFile& file = FileFor(handle);
  RequireMode(file, {FileMode::Binary, FileMode::Random});
  if (position < 0) throw DosError(kDosInvalidParameter, file.name);
  WriteFully(file, position, bytes.data(), bytes.size());
}

long FileLength(int handle) {
  // The cached length: growth made by another program does not show here, while FileIdentityOf
  // asks the host.
  return FileFor(handle).length;
}

void FileFlush(int handle) {
  OpenFile& file = FileFor(handle);
  CheckFault(FileFault::Flush, file.name);
  // EINVAL means the descriptor is of a kind that cannot be synced, which is not a failure here.
  if (fsync(file.fd) != 0 && errno != EINVAL) ThrowErrno(errno, file.name, Doing::Writing);
}

int FileHostDescriptor(int handle) {
  // The table still owns the descriptor and closes it with the handle.
  return FileFor(handle).fd;
}

std::string FileHandleName(int handle) {
  return FileFor(handle).name;
}

FileIdentity FileIdentityOf(int handle) {
  OpenFile& file = FileFor(handle);
  struct stat st;
  if (fstat(file.fd, &st) != 0) ThrowErrno(errno, file.name, Doing::Reading);
  return {static_cast<uint64_t>(st.st_ino), static_cast<long>(st.st_size)};
}

bool FileIdentityAt(const std::string& name, FileIdentity& identity) {
  Resolved resolved = Resolve(name);
  if (resolved.missing != 0) return false;
  // Opened, not only looked up: an NFS client then asks the server which
  // file the name holds now instead of answering from its cache.
  struct stat st;
  // O_NONBLOCK keeps the open from waiting for a writer when the name is a pipe.
  int fd = open(resolved.host.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  // A file we may not open can still be identified by its path.
  int result = fd >= 0 ? fstat(fd, &st) : stat(resolved.host.c_str(), &st);
  if (fd >= 0) close(fd);
  if (result != 0 || !S_ISREG(st.st_mode)) return false;
  identity = {static_cast<uint64_t>(st.st_ino), static_cast<long>(st.st_size)};
  return true;
}
}  // namespace pc
