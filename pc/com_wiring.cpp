// The board's wiring: UARTs and their lines as the parsed PC_COMn settings
// say, the BIOS data area's COM words, the board's hang-up signals, and the
// idle work of every line.
#include "pc/com_wiring.h"

#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include "pc/clock.h"
#include "pc/dos.h"
#include "pc/idle.h"
#include "pc/interrupts.h"
#include "pc/line.h"
#include "pc/line_choice.h"
#include "pc/memory.h"
#include "pc/terminal.h"
#include "pc/uart.h"

namespace pc {
namespace {

// A program that goes on running after the signal (a loop that never
// looks at the carrier) is ended at a safe point once it has had this long
// to end by itself. Real time, whatever the machine's clock does: a board
// that hangs up waits in real time, and a stepped or fast clock must not
// cut the program's own end short or put it off.
constexpr uint64_t kHangUpGraceNanos = 2'000'000'000;
constexpr int kHangUpExitCode = 1;

struct ComWiring {
  std::vector<std::unique_ptr<Line>> lines;
  int idleHook = -1;
  bool signalsInstalled = false;
  bool wiredPorts[4] = {};    // COM1..COM4 have a UART on a line
  std::string lineErrors[4];  // why a wired port's line could not be connected
  // The board's hang-up: when a safe point first saw it (HostNanos), and
  // whether the machine is ending the program, or has ended it, for it.
  bool hangUpSeen = false;
  uint64_t hangUpSeenAt = 0;
  bool endingAfterHangUp = false;
  bool endedAfterHangUp = false;
  // The hang-up count as the last wait left it: one that has come since
  // then has not ended a wait yet, so the next wait does not sleep.
  sig_atomic_t hangUpsWaitedOn = 0;
  // The handlers there were before the lines took the signals over.
  struct sigaction savedHangUp {
  }, savedTerminate{}, savedBrokenPipe{};
};
ComWiring comWiring;

void OnHangUp(int) {
  safePoint.hangUpSignal = safePoint.hangUpSignal + 1;
  NoteLineChange();  // the UARTs look at their lines again
}

sigset_t HangUpSignals() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGHUP);
  sigaddset(&set, SIGTERM);
  return set;
}

// Writing to a caller who closed the pipe gives EPIPE instead of ending
// the door. A handler, not SIG_IGN, so the sysop's shell gets the default.
void OnBrokenPipe(int) {}

// Without SA_RESTART, on purpose: the board's hang-up must end a blocking
// wait at once (the idle poll, the wait for a tcp-listen caller, a connect
// in progress), not after it. So every slow call in pc/ takes EINTR as
// "look again": Idle gives the program a pass to see the lost carrier, the
// other waits loop and check HangUpSignalled, reads and writes retry.
// Regular-file I/O is not interrupted by signals. The waits themselves go
// through PollLettingHangUpIn, so a signal that comes after their last
// look cannot be slept through.
void InstallSignals() {
  struct sigaction action {};
  action.sa_mask = HangUpSignals();  // one handler at a time counts
  action.sa_handler = OnHangUp;
  sigaction(SIGHUP, &action, &comWiring.savedHangUp);
  sigaction(SIGTERM, &action, &comWiring.savedTerminate);
  action.sa_handler = OnBrokenPipe;
  sigaction(SIGPIPE, &action, &comWiring.savedBrokenPipe);
  comWiring.signalsInstalled = true;
}

void RestoreSignals() {
  if (!comWiring.signalsInstalled) return;
  sigaction(SIGHUP, &comWiring.savedHangUp, nullptr);
  sigaction(SIGTERM, &comWiring.savedTerminate, nullptr);
  sigaction(SIGPIPE, &comWiring.savedBrokenPipe, nullptr);
  comWiring.signalsInstalled = false;
}

void IdleLines(void*) {
  for (auto& line : comWiring.lines) {
    LineIdle(*line);
    UartTick(line->uart);
  }
}

void UnwireAll() {
  for (auto& line : comWiring.lines) LineClose(*line);
  comWiring.lines.clear();
  UartDetachAll();
  if (comWiring.idleHook >= 0) RemoveIdleHook(comWiring.idleHook);
  comWiring.idleHook = -1;
  for (bool& wired : comWiring.wiredPorts) wired = false;
  for (std::string& error : comWiring.lineErrors) error.clear();
  SetTerminalClaimedByLine(false);
}

enum class Wired { NoCarrier, Connected };

// Wires COM port `i` (0-3) as `wiring` says: a UART at its place, the line
// connected if it can be (else a UART with no carrier, `error` says why).
Wired WireOne(int i, const LineWiring& wiring, std::string& error) {
  if (!comWiring.signalsInstalled) InstallSignals();  // before a tcp-listen wait ends it
  comWiring.wiredPorts[i] = true;
  auto line = std::make_unique<Line>();
  line->telnet = wiring.telnet;
  line->telnetSettled = wiring.telnetSettled;
  line->utf8 = wiring.utf8;
  bool connected = false;
  switch (wiring.kind) {
    case LineKind::Stdio:
      connected = OpenStdioLine(*line, error);
      if (connected && line->rawFd >= 0) SetTerminalClaimedByLine(true);
      break;
    case LineKind::Fd:
      connected = OpenFdLine(*line, wiring, error);
      break;
    case LineKind::Tcp:
      connected = OpenTcpLine(*line, wiring.target, error);
      break;
    case LineKind::TcpListen:
      connected = OpenListenLine(*line, wiring.target, error);
      break;
    case LineKind::Tty:
      connected = OpenTtyLine(*line, wiring.target, error);
      break;
  }
  // A line that could not be connected is a UART with no carrier.
  if (connected)
    LineConnect(*line);
  else
    comWiring.lineErrors[i] = error.empty() ? "the line cannot be opened" : error;
  line->uart = UartAttach(wiring.base, wiring.irq, LineBackend(*line), wiring.paced);
  if (wiring.base == kStandardBase[i])
    PokeWord(kBiosDataSegment, static_cast<uint16_t>(kBdaComBase + 2 * i), wiring.base);
  comWiring.lines.push_back(std::move(line));
  if (comWiring.idleHook < 0) comWiring.idleHook = AddIdleHook(IdleLines, nullptr);
  return connected ? Wired::Connected : Wired::NoCarrier;
}

}  // namespace

bool HangUpSignalled() {
  return safePoint.hangUpSignal != 0;
}

int PollLettingHangUpIn(pollfd* fds, size_t count, const timespec* timeout) {
  if (!comWiring.signalsInstalled) return ppoll(fds, count, timeout, nullptr);
  // A look that does not wait has no window to close.
  const bool waits = !timeout || timeout->tv_sec > 0 || timeout->tv_nsec > 0;
  // Held back from here until ppoll lets them in: one that comes after the
  // check below ends the wait at once instead of waiting in the kernel
  // for the wait to end by itself.
  const sigset_t hangUps = HangUpSignals();
  sigset_t open;
  if (waits) sigprocmask(SIG_BLOCK, &hangUps, &open);
  int ready = -1;
  int error = EINTR;
  if (safePoint.hangUpSignal == comWiring.hangUpsWaitedOn) {
    ready = ppoll(fds, count, timeout, waits ? &open : nullptr);
    error = errno;
  }
  // Read once: one that comes after this is the next wait's news.
  const sig_atomic_t now = safePoint.hangUpSignal;
  if (ready == 0 && now != comWiring.hangUpsWaitedOn) {
    ready = -1;  // let in just as the wait ended: still news to the program
    error = EINTR;
  }
  comWiring.hangUpsWaitedOn = now;
  if (waits) sigprocmask(SIG_SETMASK, &open, nullptr);
  errno = error;
  return ready;
}

bool EndedAfterHangUp() {
  return comWiring.endedAfterHangUp;
}

void HangUpSafePoint() {
  if (!safePoint.hangUpSignal || comWiring.endingAfterHangUp || ProgramHasEnded()) return;
  const uint64_t now = HostNanos();
  if (!comWiring.hangUpSeen) {
    comWiring.hangUpSeen = true;
    comWiring.hangUpSeenAt = now;
  }
  if (now - comWiring.hangUpSeenAt < kHangUpGraceNanos) {
    // A program that goes on waiting is still ended when the grace is up.
    LookWithin(comWiring.hangUpSeenAt + kHangUpGraceNanos - now);
    return;
  }
  // Through DOS, so the program-end hooks and the exit chain run as on any
  // other way out.
  comWiring.endingAfterHangUp = true;
  comWiring.endedAfterHangUp = true;
  Exit(kHangUpExitCode);
}

void ComWiringReset() {
  UnwireAll();
  RestoreSignals();
  safePoint.hangUpSignal = 0;
  comWiring.hangUpsWaitedOn = 0;
  comWiring.hangUpSeen = false;
  comWiring.endingAfterHangUp = false;
  comWiring.endedAfterHangUp = false;
}

void WireComPorts(const ComSettings& com) {
  ComWiringReset();
  for (int i = 0; i < 4; ++i)
    PokeWord(kBiosDataSegment, static_cast<uint16_t>(kBdaComBase + 2 * i), 0);
  // A line that cannot be connected is told when the program opens its
  // port (ComLineError).
  for (int i = 0; i < 4; ++i) {
    if (!com.wired[i]) continue;
    std::string error;
    WireOne(i, com.line[i], error);
  }
  if (comWiring.idleHook < 0) RestoreSignals();
}

bool ComPortWired(int port) {
  return port >= 1 && port <= 4 && comWiring.wiredPorts[port - 1];
}

const std::string& ComLineError(int port) {
  static const std::string none;
  return port >= 1 && port <= 4 ? comWiring.lineErrors[port - 1] : none;
}

bool StandardErrorIsCallerLine() {
  for (const auto& line : comWiring.lines) {
    if (SameFile(STDERR_FILENO, line->outFd) || SameFile(STDERR_FILENO, line->inFd)) return true;
  }
  return false;
}

bool WireComPort(int port, const std::string& value, std::string& error) {
  if (port < 1 || port > 4 || ComPortWired(port)) {
    error = "COM" + std::to_string(port) + " cannot be wired";
    return false;
  }
  LineWiring wiring;
  if (!ParseLineWiring(value, port - 1, wiring, error)) return false;
  return WireOne(port - 1, wiring, error) == Wired::Connected;
}

void ShutdownComPorts() {
  for (auto& line : comWiring.lines) LineClose(*line);
}

void ComLinesAfterChild() {
  for (auto& line : comWiring.lines) {
    do UartReceiveArrivedWhileStopped(line->uart);
    while (LineReadNow(*line));
  }
}

}  // namespace pc
