// The sysop's log: a line per event, appended under an fcntl lock of the
// open file, with one old generation kept.
#include "pc/sysop_log.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "pc/clock.h"
#include "pc/devices.h"
#include "pc/display.h"
#include "pc/dos_files.h"
#include "pc/file_probes.h"
#include "pc/machine.h"

namespace pc {

namespace {

// A holder that keeps the lock longer than this (the host's time: the
// wait is at the host's edge) costs the line, not the session.
constexpr uint64_t kLockWaitNanos = 2'000'000'000;
constexpr uint64_t kLockPauseNanos = 10'000'000;
// Another program may start a new log while this one waits for the old.
constexpr int kOpenTries = 4;

struct SysopLog {
  int node = 0;
  bool stderrIsCallers = false;
  bool failureTold = false;
  bool held = false;
  // A program that runs without booting the machine (the editor's
  // command-line forms) has the host's clock only.
  bool machineClock = false;
};

SysopLog sysopLog;

std::string Printable(const std::string& text) {
  std::string line = text.substr(0, kSysopLogLineLimit);
  for (char& c : line) {
    const unsigned char byte = static_cast<unsigned char>(c);
    if (byte < 32 || byte == 127) c = '?';
  }
  return line;
}

// The whole file, for writing, from `fd`'s own open file: the lock goes
// when the descriptor is closed, and a fork's copy cannot release it.
bool LockFile(int fd, std::string& error) {
  struct flock lock {};
  lock.l_type = F_WRLCK;
  lock.l_whence = SEEK_SET;
  const uint64_t giveUpAt = HostNanos() + kLockWaitNanos;
  while (fcntl(fd, F_OFD_SETLK, &lock) != 0) {
    if (errno == EINTR) continue;
    if ((errno != EAGAIN && errno != EACCES) || HostNanos() >= giveUpAt) {
      error = errno == EAGAIN || errno == EACCES ? "held locked elsewhere" : std::strerror(errno);
      return false;
    }
    HostPause(kLockPauseNanos);
  }
  return true;
}

bool SameFile(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

bool WriteAll(int fd, const std::string& bytes, std::string& error) {
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t written = write(fd, bytes.data() + done, bytes.size() - done);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) {
      error = std::strerror(written < 0 ? errno : ENOSPC);
      return false;
    }
    done += size_t(written);
  }
  return true;
}

bool Append(const std::string& line, std::string& error) {
  const std::string path = HostPath(kSysopLogName);
  for (int attempt = 0; attempt < kOpenTries; ++attempt) {
    const int fd = open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOCTTY, 0666);
    if (fd < 0) {
      error = std::strerror(errno);
      return false;
    }
    if (!LockFile(fd, error)) {
      close(fd);
      return false;
    }
    struct stat held {
    }, named{};
    if (fstat(fd, &held) != 0 || stat(path.c_str(), &named) != 0 || !SameFile(held, named)) {
      close(fd);  // renamed away while this program waited: the new log
      continue;
    }
    if (held.st_size > 0 && held.st_size + long(line.size()) > kSysopLogLimit) {
      const bool renamed = rename(path.c_str(), HostPath(kSysopLogOldName).c_str()) == 0;
      if (!renamed) error = std::strerror(errno);
      close(fd);
      if (!renamed) return false;
      continue;
    }
    const bool written = WriteAll(fd, line, error);
    if (!written && ftruncate(fd, held.st_size) != 0) {
    }  // still under the lock: only this line goes
    close(fd);
    return written;
  }
  error = "renamed away again and again";
  return false;
}

void TellFailure(const std::string& error) {
  if (sysopLog.failureTold) return;
  sysopLog.failureTold = true;
  SysopStandardError(std::string(program_invocation_short_name) + ": the sysop's log " +
                         kSysopLogName + " cannot be written (" + error + "); its lines are lost",
                     true);
}

}  // namespace

void SetLogNode(int node) {
  sysopLog.node = node;
}

void SetLogStderrIsCallers(bool callers) {
  sysopLog.stderrIsCallers = callers;
}

bool LogStderrIsCallers() {
  return sysopLog.stderrIsCallers;
}

void SysopStandardError(const std::string& text, bool afterScreen) {
  if (sysopLog.stderrIsCallers) return;
  if (DisplayPresent()) {
    if (afterScreen) MessageAfterExit(text);
    return;
  }
  std::fputs((text + "\n").c_str(), stderr);
  std::fflush(stderr);
}

void TellSysop(const std::string& text, bool afterScreen) {
  LogEvent(text);
  SysopStandardError(text, afterScreen);
}

std::string SysopLogUnwritable() {
  const std::string path = HostPath(kSysopLogName);
  const int fd = open(path.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd >= 0) {
    close(fd);
    return "";
  }
  if (errno != ENOENT) return std::strerror(errno);
  return FolderUnwritable(path);
}

std::string LogLine(const std::string& text) {
  Date date{};
  long seconds = 0;
  if (sysopLog.machineClock) {
    date = ClockDate();
    seconds = long(ClockSeconds());
  } else {
    const time_t now = time(nullptr);
    struct tm local {};
    localtime_r(&now, &local);
    date = {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday};
    seconds = local.tm_hour * 3600L + local.tm_min * 60L + local.tm_sec;
  }
  char stamp[64];
  seconds = seconds < 0 ? 0 : seconds % 86400;
  std::snprintf(stamp, sizeof stamp, "%04d-%02d-%02d %02ld:%02ld:%02ld", date.year % 10000,
                date.month % 100, date.day % 100, seconds / 3600, seconds / 60 % 60, seconds % 60);
  std::string line = stamp;
  if (sysopLog.node > 0) line += " node " + std::to_string(sysopLog.node);
  return line + " " + program_invocation_short_name + ": " + Printable(text);
}

void SetLogHeld(bool held) {
  sysopLog.held = held;
}

bool LogEvent(const std::string& text) {
  if (sysopLog.held) return true;
  std::string error;
  if (Append(LogLine(text) + "\n", error)) return true;
  TellFailure(error);
  return false;
}

void SysopLogReset() {
  sysopLog = SysopLog{};
}

void SysopLogBoot() {
  sysopLog.machineClock = true;
}

}  // namespace pc
