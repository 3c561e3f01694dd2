// The stdio line: the caller on standard input and output, as boards on
// Linux run a native door (often under a pty, whose terminal is then put in
// raw mode and restored at the end).
#include <sys/stat.h>
#include <unistd.h>

#include "pc/line.h"

namespace pc {

bool OpenStdioLine(Line& line, std::string& error) {
  line.kind = LineKind::Stdio;
  line.inFd = STDIN_FILENO;
  line.outFd = STDOUT_FILENO;
  struct stat in {
  }, out{};
  if (fstat(line.inFd, &in) != 0 || fstat(line.outFd, &out) != 0) {
    error = "standard input or output is closed";
    return false;
  }
  line.socket = S_ISSOCK(in.st_mode) && S_ISSOCK(out.st_mode);
  if (isatty(line.inFd))
    LineMakeRaw(line, line.inFd);
  else if (isatty(line.outFd))
    LineMakeRaw(line, line.outFd);
  return true;
}

}  // namespace pc
