// The line's carrier: the UART's view of the line, connecting, losing the
// carrier (the caller gone, the board's signal), the hang-up limit for a
// caller that takes nothing, the modem lines of a device, and the close.
#include <fcntl.h>
#include <linux/sockios.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>

#include "pc/bits.h"
#include "pc/clock.h"
#include "pc/idle.h"
#include "pc/line_parts.h"
#include "pc/sysop_log.h"
#include "pc/uart.h"

namespace pc {
namespace {

// Shared by every line: a change on any of them sends all UARTs back to
// their lines, which is rare enough.
struct LinesShared {
  std::atomic<uint32_t> changes{0};
};
LinesShared linesShared;
static_assert(std::atomic<uint32_t>::is_always_lock_free, "bumped in a signal handler");

// A serial device's modem lines: read at most this often, looked at at
// least this often (a timer tick's length), real time.
constexpr uint64_t kModemReadNanos = 20'000'000;
constexpr uint64_t kModemLookNanos = 55'000'000;

uint8_t ModemInputs(void* context) {
  Line& l = *static_cast<Line*>(context);
  if (l.carrier && HangUpSignalled()) LineLoseCarrier(l);
  uint8_t inputs = l.deviceModem ? l.deviceInputs : kModemDcd | kModemDsr | kModemCts;
  if (!l.carrier) ClearBits(inputs, kModemDcd);
  return inputs;
}

}  // namespace

UartLine LineBackend(Line& line) {
  UartLine backend;
  backend.context = &line;
  backend.receive = LineReceive;
  backend.transmit = LineTransmit;
  backend.modemInputs = ModemInputs;
  backend.changes = &linesShared.changes;
  if (line.kind == LineKind::Tty) {
    backend.modemOutputs = TtyModemOutputs;
    backend.lineSettings = TtyLineSettings;
  }
  return backend;
}

void LineWatch(Line& l, int& source, int fd, short events, void (*ready)(void*, short), bool on) {
  if (on && source < 0 && l.carrier) {
    source = AddPollSource(PollSource{fd, events, ready, &l});
  } else if (!on && source >= 0) {
    RemovePollSource(source);
    source = -1;
  }
}

void NoteLineChange() {
  linesShared.changes.fetch_add(1, std::memory_order_relaxed);
}

void LineConnect(Line& l) {
  l.carrier = true;
  NoteLineOutput(l);
  NoteLineChange();
  LineWatchInput(l, true);
  if (l.deviceModem) l.deviceInputs = TtyReadModemInputs(l);
  if (l.telnet && l.telnetSettled) {
    // The board settled character mode with the client: take it as agreed.
    TelnetGreeting(l.telnetState);
  } else if (l.telnet) {
    LineAppend(l, TelnetGreeting(l.telnetState));
    LineFlush(l);
  }
}

void LineLoseCarrier(Line& l) {
  if (!l.carrier) return;
  l.carrier = false;
  NoteLineChange();
  l.in.clear();
  l.inTaken = 0;
  LineClearOutput(l);
  l.utf8Pending.clear();
  l.holding = false;
  l.stalledSince = 0;
  LineWatchInput(l, false);
  LineWatchOutput(l, false);
  NoteActivity();
}

void LineIdle(Line& l) {
  if (!l.carrier) return;
  if (HangUpSignalled()) {
    LineLoseCarrier(l);
    return;
  }
  LineFlush(l);
  if (l.holding && (!l.carrier || LinePendingOutput(l) < kLineHoldAt)) l.holding = false;
  if (l.carrier && LinePendingOutput(l) && l.stalledSince) {
    if (ClockNanos() - l.stalledSince >= kLineStallNanos)
      LineLoseCarrier(l);
    else
      WakeAt(l.stalledSince + kLineStallNanos);  // a machine sleeping through ticks sees it
  }
  // A serial device's modem lines, read a few dozen times a second of real
  // time (they change in real time, whatever the machine's clock does).
  // They give poll() nothing to wake for: while such a line is wired, the
  // machine looks at them every tick's length at least.
  if (l.carrier && l.deviceModem) {
    const uint64_t now = HostNanos();
    if (now - l.deviceInputsReadAt >= kModemReadNanos) {
      const uint8_t before = l.deviceInputs;
      l.deviceInputs = TtyReadModemInputs(l);
      if (l.deviceInputs != before) NoteLineChange();
      l.deviceInputsReadAt = now;
    }
    LookWithin(kModemLookNanos);
  }
}

namespace {

// Unix 98 pty slaves have these majors.
constexpr unsigned kPtySlaveFirstMajor = 136, kPtySlaveLastMajor = 143;

// Bytes written that the far side has not taken yet: a socket's send
// queue, a pipe's contents, a serial device's output queue; 0 for a file;
// -1 when the descriptor cannot say (a pty).
int UntakenBytes(const Line& l) {
  int count = 0;
  if (l.socket) return ioctl(l.outFd, SIOCOUTQ, &count) == 0 ? count : 0;
  struct stat st {};
  if (fstat(l.outFd, &st) != 0) return 0;
  if (S_ISSOCK(st.st_mode)) return ioctl(l.outFd, SIOCOUTQ, &count) == 0 ? count : 0;
  if (S_ISFIFO(st.st_mode)) return ioctl(l.outFd, FIONREAD, &count) == 0 ? count : 0;
  if (!S_ISCHR(st.st_mode) || !isatty(l.outFd)) return 0;
  if (major(st.st_rdev) >= kPtySlaveFirstMajor && major(st.st_rdev) <= kPtySlaveLastMajor)
    return -1;
  return ioctl(l.outFd, TIOCOUTQ, &count) == 0 ? count : 0;
}

// Waits until the far side has taken what was written, it hangs up, or
// kLineTakenNanos have passed since the last write.
void AwaitTaken(Line& l) {
  if (!l.lastWriteAt) return;
  const uint64_t until = l.lastWriteAt + kLineTakenNanos;
  constexpr uint64_t kLook = 10'000'000;  // nothing wakes poll() when a queue shrinks
  while (l.carrier && !HangUpSignalled() && UntakenBytes(l) != 0) {
    const uint64_t now = ClockNanos();
    if (now >= until) return;
    pollfd wait{l.outFd, 0, 0};  // a hang-up or an error only
    if (ClockPoll(&wait, 1, std::min(until, now + kLook), kLook) > 0 &&
        (wait.revents & (POLLHUP | POLLERR | POLLNVAL)))
      return;
  }
}

}  // namespace

void LineClose(Line& l) {
  // What the door said last still reaches a caller that takes it; one
  // that takes nothing for the give-up time is given up.
  uint64_t lastProgress = ClockNanos();
  while (l.carrier && LinePendingOutput(l) > 0) {
    size_t before = LinePendingOutput(l);
    LineFlush(l);
    if (!l.carrier || LinePendingOutput(l) == 0) break;
    if (LinePendingOutput(l) < before) lastProgress = ClockNanos();
    if (ClockNanos() - lastProgress >= kLineCloseGiveUpNanos) break;
    pollfd wait{l.outFd, POLLOUT, 0};
    ClockPoll(&wait, 1, ClockNanos() + 100'000'000, 100'000'000);
  }
  if (l.carrier && LinePendingOutput(l) == 0) AwaitTaken(l);
  LineWatchInput(l, false);
  LineWatchOutput(l, false);
  if (l.rawFd >= 0) {
    // Nothing more can be done at the end if the terminal refuses its own
    // settings back; the board or the sysop's shell resets it. A terminal
    // whose caller has gone (a pty the board closed) refuses them too:
    // nobody needs telling then.
    if (tcsetattr(l.rawFd, TCSANOW, &l.savedTermios) != 0 && l.carrier && errno != EIO)
      TellSysop(std::string("line: the terminal's settings could not be restored: ") +
                    std::strerror(errno),
                true);
    l.rawFd = -1;
  }
  if (l.ownsFds) {
    if (l.inFd >= 0) close(l.inFd);
    if (l.outFd >= 0 && l.outFd != l.inFd) close(l.outFd);
  }
  l.inFd = l.outFd = -1;
  l.carrier = false;
  NoteLineOutput(l);
  NoteLineChange();
}

bool LineMakeRaw(Line& l, int fd) {
  struct termios raw {};
  if (tcgetattr(fd, &l.savedTermios) != 0) return false;
  raw = l.savedTermios;
  cfmakeraw(&raw);
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  if (tcsetattr(fd, TCSANOW, &raw) != 0) {
    // The line still works, but the terminal echoes and gives keys a line
    // at a time: the sysop should know why.
    TellSysop(std::string("line: the caller's terminal refused raw mode: ") + std::strerror(errno),
              true);
    return false;
  }
  l.rawFd = fd;
  return true;
}

}  // namespace pc