// Files with DOS semantics on the host's file system: case-blind names, the
// open modes the programs use, DOS error codes, crash-safe replacement and
// fault injection. Also the DosError type every failing DOS service throws.
#include "pc/dos_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <vector>

#include "pc/devices.h"
#include "pc/dos.h"

namespace pc {

// ---------------------------------------------------------------------------
// DOS errors

namespace {

const char* DosErrorText(int code) {
  switch (code) {
    case 2:
      return "File not found";
    case 3:
      return "Path not found";
    case 4:
      return "Too many open files";
    case kDosAccessDenied:
      return "Access denied";
    case kDosBadHandle:
      return "Invalid handle";
    case 17:
      return "Not same device";
    case kDosNoMoreFiles:
      return "No more files";
    case 29:
      return "Write fault";
    case 30:
      return "Read fault";
    case 31:
      return "General failure";
    case 33:
      return "Lock violation";
    case kDosDiskFull:
      return "Disk full";
    case kDosFileExists:
      return "File exists";
    case kDosInvalidParameter:
      return "Invalid parameter";
    default:
      return "DOS error";
  }
}

std::string DosErrorLine(int code, const std::string& file) {
  std::string text = std::string(DosErrorText(code)) + " (DOS error " + std::to_string(code) + ")";
  if (!file.empty()) text += ": " + file;
  return text;
}

}  // namespace

DosError::DosError(int code, const std::string& file)
    : std::runtime_error(DosErrorLine(code, file)), code(code), file(file) {}

std::string DosErrorMessage(const DosError& error) {
  return DosErrorLine(error.code, error.file);
}

namespace {

// ---------------------------------------------------------------------------
// State

constexpr int kMaxRecordLength = 32767;
// The largest file DOS can hold (FAT16): writes beyond it are a full disk.
constexpr long kMaxFileSize = 0x7FFFFFFFL;
constexpr size_t kTextChunk = 16384;
constexpr char kCtrlZ = '\x1A';
constexpr uint8_t kAttrHidden = 0x02;
constexpr uint8_t kAttrDirectory = 0x10;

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

struct InjectedFault {
  bool armed = false;
  bool kill = false;  // end the program instead of failing
  int dosError = 0;
  int skip = 0;
};

// Handle n is openFiles[n - 1].
struct FileTable {
  std::vector<OpenFile> openFiles;
  InjectedFault faults[7];
};

FileTable fileTable;

// ---------------------------------------------------------------------------
// Errors and faults

enum class Doing { Reading, Writing, Other };

int DosErrorFromErrno(int error, Doing doing) {
  switch (error) {
    case ENOENT:
      return kDosFileNotFound;
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP:
      return kDosPathNotFound;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
    case ETXTBSY:
    case EBUSY:
    case ENOTEMPTY:
      return kDosAccessDenied;
    case EMFILE:
    case ENFILE:
      return 4;
    case EBADF:
      return kDosBadHandle;
    case EXDEV:
      return 17;
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
      return kDosDiskFull;
    case EEXIST:
      return kDosFileExists;
    case EINVAL:
      return kDosInvalidParameter;
    case EIO:
      return doing == Doing::Reading ? 30 : doing == Doing::Writing ? 29 : 31;
    default:
      return 31;
  }
}

[[noreturn]] void ThrowErrno(int error, const std::string& name, Doing doing = Doing::Other) {
  throw DosError(DosErrorFromErrno(error, doing), name);
}

void CheckFault(FileFault kind, const std::string& name) {
  InjectedFault& fault = fileTable.faults[static_cast<int>(kind)];
  if (!fault.armed) return;
  if (fault.skip > 0) {
    --fault.skip;
    return;
  }
  fault.armed = false;
  if (fault.kill) raise(SIGKILL);
  throw DosError(fault.dosError, name);
}

// ---------------------------------------------------------------------------
// Names

bool SameIgnoringCase(const std::string& a, const char* b) {
  size_t n = a.size();
  if (std::strlen(b) != n) return false;
  for (size_t i = 0; i < n; ++i) {
    auto x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
    if (x >= 'a' && x <= 'z') x -= 32;
    if (y >= 'a' && y <= 'z') y -= 32;
    if (x != y) return false;
  }
  return true;
}

// The DOS name as host path components, and whether it starts at the root.
struct SplitName {
  bool fromRoot = false;
  std::vector<std::string> parts;
};

SplitName SplitDosName(const std::string& name) {
  SplitName split;
  size_t start = 0;
  if (name.size() >= 2 && name[1] == ':' &&
      ((name[0] >= 'A' && name[0] <= 'Z') || (name[0] >= 'a' && name[0] <= 'z'))) {
    start = 2;
  }
  split.fromRoot = start < name.size() && (name[start] == '\\' || name[start] == '/');
  std::string part;
  for (size_t i = start; i <= name.size(); ++i) {
    if (i == name.size() || name[i] == '\\' || name[i] == '/') {
      if (!part.empty()) split.parts.push_back(part);
      part.clear();
    } else {
      part += name[i];
    }
  }
  return split;
}

std::string JoinHost(const std::string& directory, const std::string& entry) {
  if (directory.empty()) return entry;
  if (directory.back() == '/') return directory + entry;
  return directory + "/" + entry;
}

// The name in capitals (a to z only, as names are compared).
std::string Capitals(const std::string& name) {
  std::string capitals = name;
  for (char& c : capitals)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
  return capitals;
}

// Whether `directory` has an entry spelled exactly `entry`, found without
// reading the directory.
bool HasEntry(const std::string& directory, const std::string& entry) {
  struct stat st;
  return entry.find('\0') == std::string::npos &&
         lstat(JoinHost(directory, entry).c_str(), &st) == 0;
}

bool Readable(const std::string& directory) {
  return faccessat(AT_FDCWD, directory.empty() ? "." : directory.c_str(), R_OK, AT_EACCESS) == 0;
}

// The entry of `directory` whose name equals `part` without regard to case
// (the first in byte order when several do), or empty. `listed` is false
// when the directory cannot be read.
std::string MatchEntry(const std::string& directory, const std::string& part, bool& listed) {
  // The name in capitals comes first in byte order of all its spellings, and
  // is how DOS names usually stand on the host: when it is there, the
  // directory need not be read. (Unreadable, the name as spelled is used.)
  std::string capitals = Capitals(part);
  if (HasEntry(directory, capitals) && (capitals == part || Readable(directory))) {
    listed = true;
    return capitals;
  }
  DIR* dir = opendir(directory.empty() ? "." : directory.c_str());
  listed = dir != nullptr;
  if (!dir) return "";
  std::string best;
  bool found = false;
  while (dirent* entry = readdir(dir)) {
    if (SameIgnoringCase(part, entry->d_name) &&
        (!found || std::strcmp(entry->d_name, best.c_str()) < 0)) {
      best = entry->d_name;
      found = true;
    }
  }
  closedir(dir);
  return best;
}

bool IsDirectory(const std::string& host) {
  struct stat st;
  return stat(host.empty() ? "." : host.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// A DOS name on the host: `missing` is 0 when the entry exists (host is
// its path), kDosFileNotFound when only the last component is missing
// (host is its directory plus the name as spelled), kDosPathNotFound when a
// directory on the way is missing.
struct Resolved {
  std::string host;
  std::string directory;  // host path of the directory holding it
  int missing = 0;
};

Resolved ResolveParts(const SplitName& split, size_t count) {
  Resolved resolved;
  std::string path = split.fromRoot ? "/" : "";
  for (size_t i = 0; i < count; ++i) {
    const std::string& part = split.parts[i];
    bool last = i + 1 == count;
    if (!IsDirectory(path)) {
      resolved.missing = kDosPathNotFound;
      resolved.directory = path;
      resolved.host = JoinHost(path, part);
      return resolved;
    }
    if (last) resolved.directory = path;
    std::string entry = part;
    if (part != "." && part != "..") {
      bool listed = false;
      std::string match = MatchEntry(path, part, listed);
      if (!match.empty()) {
        entry = match;
      } else if (listed) {
        resolved.missing = last ? kDosFileNotFound : kDosPathNotFound;
      }
      // An unreadable (search-only) directory: the name as spelled.
    }
    path = JoinHost(path, entry);
    if (resolved.missing == kDosPathNotFound) {
      for (size_t j = i + 1; j < count; ++j) path = JoinHost(path, split.parts[j]);
      resolved.host = path;
      return resolved;
    }
  }
  if (count == 0) {
    resolved.directory = path;
    path = split.fromRoot ? "/" : ".";
  }
  resolved.host = path;
  if (resolved.missing == 0) {
    struct stat st;
    if (lstat(path.c_str(), &st) != 0) resolved.missing = kDosFileNotFound;
  }
  return resolved;
}

Resolved Resolve(const std::string& name) {
  SplitName split = SplitDosName(name);
  return ResolveParts(split, split.parts.size());
}

// DOS's read-only attribute: no write permission for us, or no write bit
// at all (root can write anything, DOS cannot).
bool IsReadOnly(const std::string& host) {
  struct stat st;
  if (stat(host.c_str(), &st) != 0) return false;
  return (st.st_mode & 0222) == 0 || access(host.c_str(), W_OK) != 0;
}

// Flushes the directory so a rename in it survives a crash.
void FlushDirectory(const std::string& directory, const std::string& name) {
  int fd = open(directory.empty() ? "." : directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) ThrowErrno(errno, name);
  int result = fsync(fd);
  int error = errno;
  close(fd);
  // Some file systems cannot flush a directory; the rename stands.
  if (result != 0 && error != EINVAL && error != EROFS) ThrowErrno(error, name, Doing::Writing);
}

// ---------------------------------------------------------------------------
// Handles

OpenFile& FileFor(int handle) {
  if (handle < 1 || handle > static_cast<int>(fileTable.openFiles.size()) ||
      !fileTable.openFiles[static_cast<size_t>(handle - 1)].open) {
    throw DosError(kDosBadHandle, "");
  }
  return fileTable.openFiles[static_cast<size_t>(handle - 1)];
}

void RequireMode(const OpenFile& file, std::initializer_list<FileMode> modes) {
  for (FileMode mode : modes) {
    if (file.mode == mode) return;
  }
  throw DosError(kDosAccessDenied, file.name);
}

// Every handle on the same file sees the length this program gave it.
void ShareLength(const OpenFile& file) {
  for (OpenFile& other : fileTable.openFiles) {
    if (other.open && other.device == file.device && other.inode == file.inode) {
      other.length = file.length;
    }
  }
}

void CloseSlot(OpenFile& file) {
  if (file.fd >= 0) close(file.fd);
  file = OpenFile{};
}

// Writes all bytes at `position` or fails having added nothing past the old
// end (a full disk leaves the file as the earlier writes made it).
void WriteFully(OpenFile& file, long position, const char* data, size_t count) {
  CheckFault(FileFault::Write, file.name);
  if (!file.writable) throw DosError(kDosAccessDenied, file.name);
  if (count == 0) return;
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
      int error = written < 0 ? errno : ENOSPC;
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

// Reads up to `count` bytes at `position` into `out`; gives the bytes read.
size_t ReadFully(OpenFile& file, long position, char* out, size_t count) {
  size_t done = 0;
  while (done < count) {
    ssize_t got = pread(file.fd, out + done, count - done, position + static_cast<long>(done));
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) ThrowErrno(errno, file.name, Doing::Reading);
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
  file.readPos += static_cast<long>(got);
  if (got == 0) file.textEnd = true;
  return got > 0;
}

bool TextAtEnd(OpenFile& file) {
  if (!FillText(file)) return true;
  if (file.text[file.textPos] == kCtrlZ) {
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
      return O_WRONLY | O_CREAT;
    case FileMode::Random:
    case FileMode::Binary:
      return O_RDWR | O_CREAT;
  }
  return O_RDONLY;
}

// ---------------------------------------------------------------------------
// Directory search

// DOS wildcards: "?" one character, "*" any run; "*.*" is every name.
bool WildcardMatch(const char* pattern, const char* name) {
  if (std::strcmp(pattern, "*.*") == 0) return true;
  const char* star = nullptr;
  const char* resume = nullptr;
  while (*name) {
    auto p = static_cast<unsigned char>(*pattern), n = static_cast<unsigned char>(*name);
    if (p >= 'a' && p <= 'z') p -= 32;
    if (n >= 'a' && n <= 'z') n -= 32;
    if (p == '*') {
      star = pattern++;
      resume = name;
    } else if (p != 0 && (p == '?' || p == n)) {
      ++pattern;
      ++name;
    } else if (star) {
      pattern = star + 1;
      name = ++resume;
    } else {
      return false;
    }
  }
  while (*pattern == '*') ++pattern;
  return *pattern == 0;
}

// Whether an entry with these properties counts under the mask.
bool AttributesAllow(const std::string& host, const std::string& entry, uint8_t attributes) {
  struct stat st;
  bool directory = stat(host.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
  bool hidden = entry.size() > 0 && entry[0] == '.' && entry != "." && entry != "..";
  if (directory && !(attributes & kAttrDirectory)) return false;
  if (hidden && !(attributes & kAttrHidden)) return false;
  return true;
}

}  // namespace

// ---------------------------------------------------------------------------
// Opening and closing

int FileOpen(const std::string& name, FileMode mode, int recordLength, bool shared) {
  (void)shared;  // sharing is the host's default
  CheckFault(FileFault::Open, name);
  if (mode == FileMode::Random && (recordLength < 1 || recordLength > kMaxRecordLength)) {
    throw DosError(kDosInvalidParameter, name);
  }
  if (SplitDosName(name).parts.empty()) throw DosError(kDosFileNotFound, name);
  Resolved resolved = Resolve(name);
  if (resolved.missing == kDosPathNotFound) throw DosError(kDosPathNotFound, name);
  if (resolved.missing == kDosFileNotFound && mode == FileMode::Input) {
    throw DosError(kDosFileNotFound, name);
  }

  bool writable = mode != FileMode::Input;
  int flags = OpenFlags(mode) | O_CLOEXEC | O_NOCTTY;
  int fd = -1;
  if (writable && resolved.missing == 0 && IsReadOnly(resolved.host)) {
    errno = EACCES;
  } else {
    fd = open(resolved.host.c_str(), flags, 0666);
  }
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

  size_t slot = 0;
  while (slot < fileTable.openFiles.size() && fileTable.openFiles[slot].open) ++slot;
  if (slot == fileTable.openFiles.size()) fileTable.openFiles.emplace_back();
  OpenFile& file = fileTable.openFiles[slot];
  file.open = true;
  file.fd = fd;
  file.mode = mode;
  file.writable = writable;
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
  if (TextAtEnd(file)) return false;
  while (FillText(file)) {
    const char* start = file.text.data() + file.textPos;
    size_t available = file.text.size() - file.textPos;
    // The line's end, then a Ctrl-Z before it: two quick scans.
    const void* newline = std::memchr(start, '\n', available);
    size_t n = newline ? size_t(static_cast<const char*>(newline) - start) : available;
    if (const void* end = std::memchr(start, kCtrlZ, n))
      n = size_t(static_cast<const char*>(end) - start);
    line.append(start, n);
    file.textPos += n;
    if (n < available) {
      if (start[n] == '\n') ++file.textPos;  // a Ctrl-Z stays to end the file
      break;
    }
  }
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
  if (recordNumber - 1 >= kMaxFileSize / file.recordLength) return record;
  long position = (recordNumber - 1) * file.recordLength;
  if (position >= file.length) return record;  // past the end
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
  long available = file.length - position;
  std::string bytes(static_cast<size_t>(count < available ? count : available), '\0');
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
  return FileFor(handle).length;
}

void FileFlush(int handle) {
  OpenFile& file = FileFor(handle);
  CheckFault(FileFault::Flush, file.name);
  if (fsync(file.fd) != 0 && errno != EINVAL) ThrowErrno(errno, file.name, Doing::Writing);
}

// ---------------------------------------------------------------------------
// Directory search

int FindFirst(const std::string& name, uint8_t attributes) {
  SplitName split = SplitDosName(name);
  if (split.parts.empty()) return kDosPathNotFound;
  Resolved directory = ResolveParts(split, split.parts.size() - 1);
  if (directory.missing != 0 || !IsDirectory(directory.host)) return kDosPathNotFound;
  std::string dirHost = split.parts.size() == 1 && !split.fromRoot ? "" : directory.host;
  const std::string& last = split.parts.back();

  if (last == "." || last == "..") {
    return attributes & kAttrDirectory ? 0 : kDosNoMoreFiles;
  }
  bool wildcard = last.find_first_of("*?") != std::string::npos;
  // Any spelling that may be seen will do: first the name as spelled (seen
  // whether or not the directory can be read), then in capitals.
  if (!wildcard && HasEntry(dirHost, last) &&
      AttributesAllow(JoinHost(dirHost, last), last, attributes))
    return 0;
  if (std::string capitals = Capitals(last);
      !wildcard && capitals != last && HasEntry(dirHost, capitals) &&
      AttributesAllow(JoinHost(dirHost, capitals), capitals, attributes) && Readable(dirHost))
    return 0;
  DIR* dir = opendir(dirHost.empty() ? "." : dirHost.c_str());
  if (!dir) {
    // A search-only directory: look at the name as spelled.
    struct stat st;
    std::string host = JoinHost(dirHost, last);
    if (wildcard || lstat(host.c_str(), &st) != 0) return kDosFileNotFound;
    return AttributesAllow(host, last, attributes) ? 0 : kDosNoMoreFiles;
  }
  bool matched = false;
  bool allowed = false;
  while (dirent* entry = readdir(dir)) {
    std::string entryName = entry->d_name;
    if (entryName == "." || entryName == "..") continue;
    bool match = wildcard ? WildcardMatch(last.c_str(), entry->d_name)
                          : SameIgnoringCase(last, entry->d_name);
    if (!match) continue;
    matched = true;
    if (AttributesAllow(JoinHost(dirHost, entryName), entryName, attributes)) {
      allowed = true;
      break;
    }
  }
  closedir(dir);
  if (allowed) return 0;
  return matched || wildcard ? kDosNoMoreFiles : kDosFileNotFound;
}

// ---------------------------------------------------------------------------
// Delete, rename, replace

void FileDelete(const std::string& name) {
  CheckFault(FileFault::Delete, name);
  Resolved resolved = Resolve(name);
  if (resolved.missing != 0) throw DosError(resolved.missing, name);
  if (IsDirectory(resolved.host) || IsReadOnly(resolved.host)) {
    throw DosError(kDosAccessDenied, name);
  }
  if (unlink(resolved.host.c_str()) != 0) ThrowErrno(errno, name);
}

void FileReplace(const std::string& source, const std::string& target) {
  Resolved from = Resolve(source);
  if (from.missing != 0) throw DosError(from.missing, source);
  Resolved to = Resolve(target);
  if (to.missing == kDosPathNotFound) throw DosError(kDosPathNotFound, target);
  if (to.host == from.host) return;
  if (IsDirectory(to.host)) throw DosError(kDosAccessDenied, target);

  CheckFault(FileFault::Flush, source);
  int fd = open(from.host.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) ThrowErrno(errno, source);
  int result = fsync(fd);
  int error = errno;
  close(fd);
  if (result != 0 && error != EINVAL) ThrowErrno(error, source, Doing::Writing);

  CheckFault(FileFault::Rename, target);
  if (rename(from.host.c_str(), to.host.c_str()) != 0) ThrowErrno(errno, target);
  FlushDirectory(to.directory, target);
  if (from.directory != to.directory) FlushDirectory(from.directory, source);
}

std::string FileReadWhole(const std::string& name) {
  int handle = FileOpen(name, FileMode::Binary);
  std::string bytes;
  try {
    long length = FileLength(handle);
    if (length > 0) bytes = FileReadAt(handle, 0, length);
  } catch (...) {
    FileClose(handle);
    throw;
  }
  FileClose(handle);
  return bytes;
}

namespace {

constexpr int kMostLinks = 40;  // as the kernel follows them

std::string DirectoryOfHost(const std::string& host) {
  size_t slash = host.find_last_of('/');
  if (slash == std::string::npos) return "";
  return slash == 0 ? "/" : host.substr(0, slash);
}

// Where a host path leads through its symbolic links: the last of them
// followed to a target that may not exist yet. `descriptor` is set when
// the way passes through /proc (/dev/stdout, /dev/fd/N): such a link is
// a program's open file, not a name to follow.
std::string FollowLinks(const std::string& host, bool& descriptor) {
  std::string path = host;
  descriptor = false;
  for (int hop = 0; hop < kMostLinks; ++hop) {
    if (path.rfind("/proc/", 0) == 0) {
      descriptor = true;
      return path;
    }
    struct stat st;
    if (lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
    std::string target(PATH_MAX, '\0');
    ssize_t length = readlink(path.c_str(), target.data(), target.size());
    if (length <= 0) return path;
    target.resize(static_cast<size_t>(length));
    path = target[0] == '/' ? target : JoinHost(DirectoryOfHost(path), target);
  }
  return path;  // a loop: the write fails on it as the kernel's would
}

// Writes all bytes to a file that is not replaced: a device, a pipe, or a
// program's open file.
void WriteStraight(const std::string& host, const std::string& name, const std::string& bytes,
                   int flags) {
  CheckFault(FileFault::Open, name);
  int fd = open(host.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY | flags);
  if (fd < 0) ThrowErrno(errno, name);
  CheckFault(FileFault::Write, name);
  for (size_t done = 0; done < bytes.size();) {
    ssize_t written = write(fd, bytes.data() + done, bytes.size() - done);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) {
      int error = written < 0 ? errno : ENOSPC;
      close(fd);
      ThrowErrno(error, name, Doing::Writing);
    }
    done += static_cast<size_t>(written);
  }
  if (close(fd) != 0 && errno != EINTR) ThrowErrno(errno, name, Doing::Writing);
}

}  // namespace

void FileWriteWhole(const std::string& name, const std::string& bytes) {
  SplitName split = SplitDosName(name);
  if (split.parts.empty()) throw DosError(kDosFileNotFound, name);
  Resolved target = Resolve(name);
  if (target.missing == kDosPathNotFound) throw DosError(kDosPathNotFound, name);
  if (target.missing == 0 && (IsDirectory(target.host) || IsReadOnly(target.host))) {
    throw DosError(kDosAccessDenied, name);
  }
  // A link is written through: its target is the file put in place.
  bool descriptor = false;
  const std::string host = target.missing == 0 ? FollowLinks(target.host, descriptor) : target.host;
  const std::string directory = host == target.host ? target.directory : DirectoryOfHost(host);
  if (descriptor) {
    // At its end, as the program that opened it left it (a "> file"
    // is empty, a ">> file" keeps what it held).
    WriteStraight(host, name, bytes, O_APPEND);
    return;
  }
  struct stat st;
  const bool exists = stat(host.c_str(), &st) == 0;
  if (exists && !S_ISREG(st.st_mode)) {
    // A device or a pipe: a file put in its place would never reach it.
    WriteStraight(host, name, bytes, 0);
    return;
  }
  std::string base = host.substr(host.find_last_of('/') + 1);
  std::string beside = JoinHost(directory, "." + base + ".new~");

  CheckFault(FileFault::Open, name);
  int fd = open(beside.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOCTTY, 0666);
  if (fd < 0) ThrowErrno(errno, name);
  if (exists) {
    int ignored = fchmod(fd, st.st_mode & 07777);  // keeping the mode is a courtesy
    (void)ignored;
  }
  OpenFile file;
  file.fd = fd;
  file.writable = true;
  file.name = name;
  try {
    WriteFully(file, 0, bytes.data(), bytes.size());
    CheckFault(FileFault::Flush, name);
    if (fsync(fd) != 0 && errno != EINVAL) ThrowErrno(errno, name, Doing::Writing);
    int closed = close(fd);
    fd = -1;
    if (closed != 0 && errno != EINTR) ThrowErrno(errno, name, Doing::Writing);
    CheckFault(FileFault::Rename, name);
    if (rename(beside.c_str(), host.c_str()) != 0) ThrowErrno(errno, name);
  } catch (...) {
    if (fd >= 0) close(fd);
    unlink(beside.c_str());
    throw;
  }
  FlushDirectory(directory, name);
}

namespace {

// An exclusive record lock on the whole file: an open-file-description lock
// (a second descriptor, even of the same process, conflicts; closing some
// other descriptor of the file keeps it), or a classic POSIX one where the
// file system has no such locks. Both are the locks NFS carries between
// machines. False when `wait` is off and another holds the file.
bool LockWholeFile(int fd, bool wait, const std::string& name) {
  bool ofd = true;
  for (;;) {
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;  // from 0 to the end, however far it grows
    int command = ofd ? (wait ? F_OFD_SETLKW : F_OFD_SETLK) : (wait ? F_SETLKW : F_SETLK);
    if (fcntl(fd, command, &lock) == 0) return true;
    int error = errno;
    if (error == EINTR) continue;
    if (error == EINVAL && ofd) {
      ofd = false;
      continue;
    }
    if (!wait && (error == EAGAIN || error == EACCES)) return false;
    ThrowErrno(error, name, Doing::Writing);
  }
}

// The appending shared by both forms; false when the lock was held and
// `wait` is off.
bool AppendWhole(const std::string& name, const std::string& bytes, bool wait) {
  if (SplitDosName(name).parts.empty()) throw DosError(kDosFileNotFound, name);
  Resolved target = Resolve(name);
  if (target.missing == kDosPathNotFound) throw DosError(kDosPathNotFound, name);
  if (target.missing == 0 && (IsDirectory(target.host) || IsReadOnly(target.host))) {
    throw DosError(kDosAccessDenied, name);
  }
  CheckFault(FileFault::Open, name);
  int fd = open(target.host.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOCTTY, 0666);
  if (fd < 0) ThrowErrno(errno, name);
  try {
    // The lock goes with the descriptor when it is closed.
    if (!LockWholeFile(fd, wait, name)) {
      close(fd);
      return false;
    }
  } catch (...) {
    close(fd);
    throw;
  }
  struct stat st;
  off_t oldLength = fstat(fd, &st) == 0 ? st.st_size : -1;
  try {
    CheckFault(FileFault::Write, name);
    size_t done = 0;
    while (done < bytes.size()) {
      ssize_t written = write(fd, bytes.data() + done, bytes.size() - done);
      if (written < 0 && errno == EINTR) continue;
      if (written <= 0) ThrowErrno(written < 0 ? errno : ENOSPC, name, Doing::Writing);
      done += static_cast<size_t>(written);
    }
    CheckFault(FileFault::Flush, name);
    if (fsync(fd) != 0 && errno != EINVAL) ThrowErrno(errno, name, Doing::Writing);
  } catch (...) {
    if (oldLength >= 0) {
      int ignored = ftruncate(fd, oldLength);  // still under the lock: only this piece goes
      (void)ignored;
    }
    close(fd);
    throw;
  }
  if (close(fd) != 0 && errno != EINTR) ThrowErrno(errno, name, Doing::Writing);
  return true;
}

}  // namespace

void FileAppendWhole(const std::string& name, const std::string& bytes) {
  AppendWhole(name, bytes, true);
}

bool FileTryAppendWhole(const std::string& name, const std::string& bytes) {
  return AppendWhole(name, bytes, false);
}

std::string HostPath(const std::string& name) {
  return Resolve(name).host;
}

bool SameFile(const std::string& a, const std::string& b) {
  Resolved first = Resolve(a), second = Resolve(b);
  if (first.missing != 0 || second.missing != 0) return false;
  struct stat one, other;
  return stat(first.host.c_str(), &one) == 0 && stat(second.host.c_str(), &other) == 0 &&
         one.st_dev == other.st_dev && one.st_ino == other.st_ino;
}

// ---------------------------------------------------------------------------
// Identity, rename and directory flush

int FileHostDescriptor(int handle) {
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
  int fd = open(resolved.host.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  int result = fd >= 0 ? fstat(fd, &st) : stat(resolved.host.c_str(), &st);
  if (fd >= 0) close(fd);
  if (result != 0 || !S_ISREG(st.st_mode)) return false;
  identity = {static_cast<uint64_t>(st.st_ino), static_cast<long>(st.st_size)};
  return true;
}

void FileRename(const std::string& source, const std::string& target) {
  CheckFault(FileFault::Rename, target);
  Resolved from = Resolve(source);
  if (from.missing != 0) throw DosError(from.missing, source);
  Resolved to = Resolve(target);
  if (to.missing == kDosPathNotFound) throw DosError(kDosPathNotFound, target);
  if (to.host == from.host) return;
  if (IsDirectory(to.host)) throw DosError(kDosAccessDenied, target);
  if (rename(from.host.c_str(), to.host.c_str()) != 0) ThrowErrno(errno, target);
}

void DirectoryFlush(const std::string& name) {
  CheckFault(FileFault::DirectoryFlush, name);
  Resolved resolved = Resolve(name);
  if (resolved.missing == kDosPathNotFound) throw DosError(kDosPathNotFound, name);
  FlushDirectory(resolved.directory, name);
}

// ---------------------------------------------------------------------------
// Fault injection

void InjectFileFault(FileFault kind, int dosError, int skip) {
  InjectedFault& fault = fileTable.faults[static_cast<int>(kind)];
  fault = InjectedFault{};
  fault.armed = true;
  fault.dosError = dosError;
  fault.skip = skip < 0 ? 0 : skip;
}

void InjectFileKill(FileFault kind, int skip) {
  InjectFileFault(kind, 0, skip);
  fileTable.faults[static_cast<int>(kind)].kill = true;
}

void ClearFileFaults() {
  for (InjectedFault& fault : fileTable.faults) fault = InjectedFault{};
}

}  // namespace pc
