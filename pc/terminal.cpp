// The sysop's terminal: opening it, raw mode and the alternate screen,
// writing to it, and its input as a poll source feeding the keyboard buffer.
#include "pc/terminal.h"

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>

#include "pc/bios.h"
#include "pc/clock.h"
#include "pc/com_settings.h"
#include "pc/idle.h"
#include "pc/keyboard.h"
#include "pc/line_choice.h"
#include "pc/machine.h"

namespace pc {

namespace {

// Alternate screen, no automatic wrap at the right edge (the display places
// every cell itself), a clean page.
constexpr char kEnterScreen[] = "\x1b[?1049h\x1b[?7l\x1b[0m\x1b[H\x1b[2J";
// Colours off, wrap and cursor back, the main screen again.
constexpr char kLeaveScreen[] = "\x1b[0m\x1b[?7h\x1b[?25h\x1b[?1049l";

struct TerminalState {
  int fd = -1;
  bool isTty = false;
  struct termios saved {};  // the terminal's own settings
  int pollId = -1;
  short pollEvents = 0;
  int hookId = -1;
  KeyDecoder decoder;
  std::deque<uint16_t> held;  // keys the BIOS buffer had no room for yet
  bool ended = false;         // no more input will come
  bool claimedByLine = false;
  bool rawRefused = false;  // raw mode failed once (told once)
};
TerminalState terminal;

// What the signal-safe restore reads, apart from the terminal's record so
// that resetting that never races it; kept for the whole process.
struct TerminalSignals {
  volatile sig_atomic_t raw = 0;  // set only while the terminal is raw
  bool restoreArranged = false;   // the exit chain and signal handlers are in place
};
TerminalSignals terminalSignals;

void WriteAllBlocking(int fd, const char* bytes, size_t length) {
  while (length > 0) {
    ssize_t n = write(fd, bytes, length);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    bytes += n;
    length -= static_cast<size_t>(n);
  }
}

void SetNonBlocking(int fd, bool on) {
  int flags = fcntl(fd, F_GETFL);
  if (flags < 0) return;
  fcntl(fd, F_SETFL, on ? flags | O_NONBLOCK : flags & ~O_NONBLOCK);
}

void MakeRaw() {
  if (!terminal.isTty) return;
  struct termios t = terminal.saved;
  t.c_iflag &= ~tcflag_t{IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON | IXOFF};
  t.c_lflag &= ~tcflag_t{ECHO | ECHONL | ICANON | ISIG | IEXTEN};
  t.c_cc[VMIN] = 1;
  t.c_cc[VTIME] = 0;
  // The display still works, but keys echo and ^C stops the program: the
  // sysop is told (once; TerminalEnter comes back here after every shell).
  if (tcsetattr(terminal.fd, TCSANOW, &t) != 0 && !terminal.rawRefused) {
    terminal.rawRefused = true;
    std::fprintf(stderr, "PC_DISPLAY: the terminal refused raw mode: %s\n", std::strerror(errno));
  }
}

void WantInput(bool want) {
  short events = want && terminal.isTty && !terminal.ended ? POLLIN : 0;
  if (terminal.pollId >= 0 && events != terminal.pollEvents) SetPollEvents(terminal.pollId, events);
  terminal.pollEvents = events;
}

void InputReady(void*, short) {
  TerminalReadInput();
}

// Idle work: a lone ESC whose wait is over becomes the Esc key when the
// machine wakes for it, before it waits again.
void KeysDue(void*) {
  const uint64_t deadline = DecoderDeadline(terminal.decoder);
  if (deadline && ClockNanos() >= deadline) TerminalReadInput();
}

// A line on stdio that sits on a terminal, or an fd:N that is our
// controlling terminal, is the caller's.
bool LineHoldsControllingTerminal(const ComSettings& com) {
  for (int i = 0; i < 4; ++i) {
    if (!com.wired[i]) continue;
    const LineWiring& line = com.line[i];
    if (line.kind == LineKind::Stdio && (isatty(0) || isatty(1))) return true;
    if (line.kind == LineKind::Fd && line.fd >= 0 && isatty(line.fd) &&
        tcgetsid(line.fd) == getsid(0))
      return true;
  }
  return false;
}

// A signal that ends the program gives the terminal back first, then takes
// its normal course.
void RestoreAndRaise(int signal) {
  TerminalEmergencyRestore();
  struct sigaction normal {};
  normal.sa_handler = SIG_DFL;
  sigaction(signal, &normal, nullptr);
  raise(signal);
}

// Once per process: the exit chain and the signals that would leave the
// terminal raw. Hang-up and termination only while nobody else handles them
// (a line turns them into a lost carrier and ends the program in order).
void ArrangeRestoreOnEveryWayOut() {
  if (terminalSignals.restoreArranged) return;
  terminalSignals.restoreArranged = true;
  std::atexit(TerminalEmergencyRestore);
  struct sigaction restore {};
  restore.sa_handler = RestoreAndRaise;
  sigemptyset(&restore.sa_mask);
  for (int fatal : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT}) sigaction(fatal, &restore, nullptr);
  for (int ending : {SIGHUP, SIGTERM, SIGINT, SIGQUIT}) {
    struct sigaction current {};
    sigaction(ending, nullptr, &current);
    if (current.sa_handler == SIG_DFL) sigaction(ending, &restore, nullptr);
  }
}

}  // namespace

std::string TerminalPathFor(const Settings& settings, const ComSettings& com) {
  if (settings.display == "none") return "";
  if (settings.display.empty() || settings.display == "tty") {
    if (terminal.claimedByLine || LineHoldsControllingTerminal(com)) return "";
    // A board's child on a pty: the terminal is the caller's (PC_DISPLAY=tty
    // says it is the sysop's all the same). A program with no caller leads
    // the session of the sysop's own terminal (ssh -t).
    if (settings.display.empty() && settings.kind == ProgramKind::Door && StdinIsBoardTerminal())
      return "";
    return "/dev/tty";
  }
  return settings.display;
}

void SetTerminalClaimedByLine(bool claimed) {
  terminal.claimedByLine = claimed;
}
bool TerminalClaimedByLine() {
  return terminal.claimedByLine;
}

bool TerminalOpen(const std::string& path) {
  TerminalClose();
  if (path.empty()) return false;
  int fd = open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    if (path != "/dev/tty")  // no controlling terminal is no error
      std::fprintf(stderr, "PC_DISPLAY: cannot open %s: %s\n", path.c_str(), std::strerror(errno));
    return false;
  }
  terminal.fd = fd;
  terminal.isTty = isatty(fd) && tcgetattr(fd, &terminal.saved) == 0;
  terminal.ended = !terminal.isTty;
  terminal.decoder = KeyDecoder{};
  terminal.held.clear();
  ArrangeRestoreOnEveryWayOut();
  TerminalEnter();
  if (terminal.isTty) {
    terminal.pollEvents = POLLIN;
    terminal.pollId = AddPollSource(PollSource{fd, POLLIN, InputReady, nullptr});
    terminal.hookId = AddIdleHook(KeysDue, nullptr);
  }
  return true;
}

void TerminalClose() {
  if (terminal.fd < 0) return;
  TerminalLeave();
  if (terminal.pollId >= 0) RemovePollSource(terminal.pollId);
  if (terminal.hookId >= 0) RemoveIdleHook(terminal.hookId);
  close(terminal.fd);
  bool claimed = terminal.claimedByLine;
  terminal = TerminalState{};
  terminal.claimedByLine = claimed;
}

bool TerminalPresent() {
  return terminal.fd >= 0;
}
int TerminalFd() {
  return terminal.fd;
}

void TerminalWrite(const std::string& bytes) {
  const char* p = bytes.data();
  size_t left = bytes.size();
  int stalls = 0;
  while (left > 0 && terminal.fd >= 0) {
    ssize_t n = write(terminal.fd, p, left);
    if (n > 0) {
      p += n;
      left -= static_cast<size_t>(n);
      stalls = 0;
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno == EAGAIN && stalls < 50) {
      // A slow terminal: wait for it, but not for ever (a stopped one would
      // otherwise stop the program).
      struct pollfd out = {terminal.fd, POLLOUT, 0};
      if (poll(&out, 1, 100) <= 0) ++stalls;
      continue;
    }
    return;  // gone, or stuck: what the screen misses, a redraw brings back
  }
}

void TerminalReadInput() {
  if (terminal.fd < 0) return;
  bool moved = false;
  auto move = [&] {
    while (!terminal.held.empty() && BiosKeyCount() < kKeyBufferSize) {
      BiosPushKey(terminal.held.front());
      terminal.held.pop_front();
      moved = true;
    }
  };
  move();
  uint64_t now = ClockNanos();
  while (terminal.held.empty() && !terminal.ended) {
    char buffer[256];
    ssize_t n = read(terminal.fd, buffer, sizeof buffer);
    if (n > 0) {
      for (uint16_t key :
           DecodeKeys(terminal.decoder, std::string(buffer, static_cast<size_t>(n)), now))
        terminal.held.push_back(key);
      move();
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno == EAGAIN) break;
    terminal.ended = true;  // end of file, or the terminal hung up
  }
  for (uint16_t key : FlushDecoder(terminal.decoder, now)) terminal.held.push_back(key);
  move();
  // While keys wait for room the terminal keeps the rest; no reason to poll it.
  WantInput(terminal.held.empty());
  if (uint64_t deadline = DecoderDeadline(terminal.decoder)) WakeAt(deadline);
  if (moved) NoteActivity();
}

void TerminalTakeInput() {
  if (terminal.fd < 0) return;
  // The terminal's bytes come through the idle wait's poll().
  if (terminal.pollEvents && terminal.held.empty() && !DecoderDeadline(terminal.decoder)) return;
  TerminalReadInput();
}

bool TerminalInputEnded() {
  return terminal.fd < 0 || (terminal.ended && terminal.held.empty());
}

void TerminalLeave() {
  if (terminal.fd < 0 || !terminalSignals.raw) return;
  terminalSignals.raw = 0;
  WriteAllBlocking(terminal.fd, kLeaveScreen, sizeof kLeaveScreen - 1);
  // The shell (or the sysop, at the end) would get a raw terminal: say so.
  if (terminal.isTty && tcsetattr(terminal.fd, TCSANOW, &terminal.saved) != 0)
    std::fprintf(stderr, "PC_DISPLAY: the terminal's own settings could not be restored: %s\n",
                 std::strerror(errno));
  SetNonBlocking(terminal.fd, false);  // the child may share this descriptor
  WantInput(false);
}

void TerminalEnter() {
  if (terminal.fd < 0 || terminalSignals.raw) return;
  SetNonBlocking(terminal.fd, true);
  MakeRaw();
  WriteAllBlocking(terminal.fd, kEnterScreen, sizeof kEnterScreen - 1);
  terminal.decoder = KeyDecoder{};
  terminalSignals.raw = 1;
  WantInput(terminal.held.empty());
}

void TerminalEmergencyRestore() {
  if (!terminalSignals.raw) return;
  terminalSignals.raw = 0;
  int fd = terminal.fd;
  if (fd < 0) return;
  WriteAllBlocking(fd, kLeaveScreen, sizeof kLeaveScreen - 1);
  // Its result is ignored: this runs in a signal handler or the last moment
  // of the process, where nothing more can be done or said safely.
  if (terminal.isTty) (void)tcsetattr(fd, TCSANOW, &terminal.saved);
}

}  // namespace pc
