// Record locks on open DOS files: fcntl open file description locks, with
// the process-owned kind as a fallback for kernels that lack them.
#include "pc/file_locks.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "pc/devices.h"
#include "pc/dos.h"

namespace pc {

namespace {

constexpr int kDosLockViolation = 33;

// The lock operation, waiting or not; the open-file kind when the kernel
// has it (Linux 3.15 and later), else the process-owned kind, which two
// opens in one program share.
int LockCommand(bool wait, bool ownedByTheFile) {
#ifdef F_OFD_SETLK
  if (ownedByTheFile) return wait ? F_OFD_SETLKW : F_OFD_SETLK;
#else
  (void)ownedByTheFile;
#endif
  return wait ? F_SETLKW : F_SETLK;
}

}  // namespace

int RecordLock(int fd, short type, long start, long length, bool wait) {
  for (bool ownedByTheFile : {true, false}) {
    struct flock range {};
    range.l_type = type;
    range.l_whence = SEEK_SET;
    range.l_start = start;
    range.l_len = length;
    range.l_pid = 0;  // the open-file kind asks for 0
    int result;
    do {
      result = fcntl(fd, LockCommand(wait, ownedByTheFile), &range);
    } while (result != 0 && errno == EINTR);
    if (result == 0) return 0;
    if (errno != EINVAL || !ownedByTheFile) return errno;
  }
  return EINVAL;
}

bool FileLock(int handle, long start, long length, LockKind kind, bool wait) {
  int fd = FileHostDescriptor(handle);
  int error = RecordLock(fd, kind == LockKind::Shared ? F_RDLCK : F_WRLCK, start, length, wait);
  if (error == 0) return true;
  if (!wait && (error == EAGAIN || error == EACCES)) return false;
  if (error == EBADF) throw DosError(kDosAccessDenied, FileHandleName(handle));
  throw DosError(kDosLockViolation, FileHandleName(handle));
}

void FileUnlock(int handle, long start, long length) {
  RecordLock(FileHostDescriptor(handle), F_UNLCK, start, length, false);
}

std::string ProgramIdentity() {
  char host[256] = {};
  if (gethostname(host, sizeof host - 1) != 0 || host[0] == '\0')
    return "pid " + std::to_string(getpid());
  return "pid " + std::to_string(getpid()) + " on " + host;
}

}  // namespace pc
