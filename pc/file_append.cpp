// A piece added at a file's end as one, under an exclusive record lock on
// the whole file, flushed; on any failure the file is left as it was.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "pc/dos.h"
#include "pc/file_locks.h"
#include "pc/file_services.h"

namespace pc {

namespace {

// An exclusive record lock on the whole file, from 0 to the end however
// far it grows (RecordLock: the kind NFS carries between machines). False
// when `wait` is off and another holds the file.
bool LockWholeFile(int fd, bool wait, const std::string& name) {
  const int error = RecordLock(fd, F_WRLCK, 0, 0, wait);
  if (error == 0) return true;
  if (!wait && (error == EAGAIN || error == EACCES)) return false;
  ThrowErrno(error, name, Doing::Writing);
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

}  // namespace pc
