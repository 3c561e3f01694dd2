// The line chosen for a port PC_COMn leaves unwired: the start-up's
// answers, what standard input is, and whether a board's handle reached
// this process.
#include "pc/line_choice.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include "pc/com_wiring.h"
#include "pc/devices.h"
#include "pc/machine.h"
#include "pc/terminal.h"

namespace pc {

namespace {

// Standard input and output as a PC_COMn value when they are a line:
// "stdio" for a pipe or a board's terminal, "stdio,telnet" for a socket
// (inetd or a systemd socket unit hands over a telnet connection); empty
// when standard input is the sysop's own terminal, or a terminal the
// sysop's screen is drawn on (PC_DISPLAY=tty makes a board's terminal the
// sysop's).
std::string LineOnStdin() {
  struct stat in {};
  if (fstat(STDIN_FILENO, &in) != 0) return "";
  if (TerminalFd() >= 0 && SameFile(TerminalFd(), STDIN_FILENO)) return "";
  if (S_ISSOCK(in.st_mode)) return "stdio,telnet";
  if (S_ISFIFO(in.st_mode) || StdinIsBoardTerminal()) return "stdio";
  return "";
}

struct LineChoice {
  // Decided at boot: standard input is what it is for the whole run.
  std::string stdioLine;
  // How each of COM1-4 stands once the answers were handed over for it.
  bool chosen[4] = {};
  PortWiring wiring[4];
};
LineChoice lineChoice;

bool DescriptorOpen(int fd) {
  return fd >= 0 && fcntl(fd, F_GETFD) >= 0;
}

// The line the answers give, as a PC_COMn value; empty when none is known.
std::string AnsweredLine(const LineAnswers& answers) {
  if (!answers.named.empty()) return answers.named;
  if (DescriptorOpen(answers.descriptor)) {
    return "fd:" + std::to_string(answers.descriptor) + (answers.telnetSettled ? ",settled" : "");
  }
  return lineChoice.stdioLine;
}

// How PC_COMn leaves COM port `port` (1-4).
PortWiring SettingsLine(int port) {
  PortWiring wiring;
  if (!ComPortWired(port)) return wiring;  // PortLine::None
  wiring.error = ComLineError(port);
  wiring.line = wiring.error.empty() ? PortLine::Settings : PortLine::Broken;
  return wiring;
}

}  // namespace

void LineChoiceReset() {
  lineChoice = LineChoice{};
}

void LineChoiceBoot(const Settings& settings) {
  lineChoice.stdioLine = settings.stdioLine ? LineOnStdin() : "";
}

void ChoosePortLine(const LineAnswers& answers) {
  const int port = answers.port;
  if (port < 1 || port > 4) return;
  PortWiring wiring = SettingsLine(port);
  if (!ComPortWired(port)) {
    wiring.value = AnsweredLine(answers);
    if (!wiring.value.empty())
      wiring.line =
          WireComPort(port, wiring.value, wiring.error) ? PortLine::Answered : PortLine::Failed;
  }
  lineChoice.chosen[port - 1] = true;
  lineChoice.wiring[port - 1] = wiring;
}

PortWiring PortLineOf(int port) {
  if (port < 1 || port > 4) return {};
  if (lineChoice.chosen[port - 1]) return lineChoice.wiring[port - 1];
  return SettingsLine(port);
}

bool StdioIsLine() {
  return !lineChoice.stdioLine.empty();
}

bool StdinIsBoardTerminal() {
  if (!isatty(STDIN_FILENO)) return false;
  const pid_t session = getsid(0);
  return session == getpid() && tcgetsid(STDIN_FILENO) == session;
}

bool SameFile(int a, int b) {
  struct stat first {
  }, second{};
  if (a < 0 || b < 0 || fstat(a, &first) != 0 || fstat(b, &second) != 0) return false;
  // A terminal opened twice (a pty's slave by path) is one device.
  if (S_ISCHR(first.st_mode) && S_ISCHR(second.st_mode)) return first.st_rdev == second.st_rdev;
  return first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

}  // namespace pc
