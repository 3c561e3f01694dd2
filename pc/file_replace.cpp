// Files replaced or written whole: delete, rename and replace in one step,
// a whole file read, and a whole file written crash-safe beside its place
// and renamed over it.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>

#include "pc/dos.h"
#include "pc/file_services.h"

namespace pc {

void FileDelete(const std::string& name) {
  CheckFault(FileFault::Delete, name);
  Resolved resolved = Resolve(name);
  if (resolved.missing != 0) throw DosError(resolved.missing, name);
  if (IsDirectory(resolved.host) || IsReadOnly(resolved.host)) {
    throw DosError(kDosAccessDenied, name);
  }
  if (unlink(resolved.host.c_str()) != 0) ThrowErrno(errno, name);
}

namespace {

// The two names of a rename on the host; false when they are one file
// already (nothing to do).
bool ResolveRename(const std::string& source, const std::string& target, Resolved& from,
                   Resolved& to) {
  from = Resolve(source);
  if (from.missing != 0) throw DosError(from.missing, source);
  to = Resolve(target);
  if (to.missing == kDosPathNotFound) throw DosError(kDosPathNotFound, target);
  if (to.host == from.host) return false;
  if (IsDirectory(to.host)) throw DosError(kDosAccessDenied, target);
  return true;
}

}  // namespace

void FileReplace(const std::string& source, const std::string& target) {
  Resolved from, to;
  if (!ResolveRename(source, target, from, to)) return;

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

void FileRename(const std::string& source, const std::string& target) {
  CheckFault(FileFault::Rename, target);
  Resolved from, to;
  if (!ResolveRename(source, target, from, to)) return;
  if (rename(from.host.c_str(), to.host.c_str()) != 0) ThrowErrno(errno, target);
}

void DirectoryFlush(const std::string& name) {
  CheckFault(FileFault::DirectoryFlush, name);
  Resolved resolved = Resolve(name);
  if (resolved.missing == kDosPathNotFound) throw DosError(kDosPathNotFound, name);
  FlushDirectory(resolved.directory, name);
}

}  // namespace pc
