// The caller's line without PC_COMn: what standard input is, and whether a
// board's handle reached this process.
#include "pc/caller_line.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "pc/line.h"
#include "pc/terminal.h"

namespace pc {

bool StdinIsBoardTerminal() {
  if (!isatty(STDIN_FILENO)) return false;
  const pid_t session = getsid(0);
  return session == getpid() && tcgetsid(STDIN_FILENO) == session;
}

namespace {
bool fromStdinAllowed = true;
}  // namespace

void SetCallerLineFromStdin(bool allowed) {
  fromStdinAllowed = allowed;
}

std::string CallerLineOnStdin() {
  if (!fromStdinAllowed) return "";
  struct stat in {};
  if (fstat(STDIN_FILENO, &in) != 0) return "";
  if (TerminalFd() >= 0 && SameFile(TerminalFd(), STDIN_FILENO)) return "";
  if (S_ISSOCK(in.st_mode)) return "stdio,telnet";
  if (S_ISFIFO(in.st_mode) || StdinIsBoardTerminal()) return "stdio";
  return "";
}

bool DescriptorOpen(int fd) {
  return fd >= 0 && fcntl(fd, F_GETFD) >= 0;
}

bool SameFile(int a, int b) {
  struct stat first {
  }, second{};
  if (a < 0 || b < 0 || fstat(a, &first) != 0 || fstat(b, &second) != 0) return false;
  // A terminal opened twice (a pty's slave by path) is one device.
  if (S_ISCHR(first.st_mode) && S_ISCHR(second.st_mode)) return first.st_rdev == second.st_rdev;
  return first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

std::string LineValueError(const std::string& value) {
  LineWiring wiring;
  std::string error;
  if (ParseLineWiring(value, 0, wiring, error)) return "";
  return error.empty() ? "not understood" : error;
}

}  // namespace pc
