// The common part of every caller's line: collected output written in
// large non-blocking writes, input through the telnet and UTF-8 filters,
// the carrier, and the hang-up limit for a caller that takes nothing.
#include "pc/line.h"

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
#include <cstdio>
#include <cstring>

#include "pc/clock.h"
#include "pc/display.h"
#include "pc/idle.h"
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

size_t PendingOutput(const Line& l) {
  return l.outEnd - l.outWritten;
}

// The buffer's first size: a flush's worth with room for a few long
// characters after it.
constexpr size_t kLineFirstBuffer = 2 * kLineFlushAt;
// A serial device's modem lines: read at most this often, looked at at
// least this often (a timer tick's length), real time.
constexpr uint64_t kModemReadNanos = 20'000'000;
constexpr uint64_t kModemLookNanos = 55'000'000;

// Room for `count` more bytes at the end: the written bytes make way first,
// then the buffer grows.
void MakeRoom(Line& l, size_t count) {
  if (l.outEnd + count <= l.out.size()) return;
  if (l.outWritten) {
    std::memmove(l.out.data(), l.out.data() + l.outWritten, PendingOutput(l));
    l.outEnd -= l.outWritten;
    l.outWritten = 0;
  }
  if (l.outEnd + count > l.out.size())
    l.out.resize(std::max({l.out.size() * 2, l.outEnd + count, kLineFirstBuffer}));
}

// After every change to the buffer, its counts or the carrier.
void NoteOutput(Line& l) {
  l.plainBelow = l.utf8 ? 0x80 : l.telnet ? kTelnetIac : 0x100;
  l.fastEnd = l.carrier ? std::min(l.out.size(), l.outWritten + kLineFlushAt - 1) : 0;
}

void AppendBytes(Line& l, const char* bytes, size_t count) {
  MakeRoom(l, count);
  std::memcpy(l.out.data() + l.outEnd, bytes, count);
  l.outEnd += count;
  NoteOutput(l);
}
void AppendBytes(Line& l, const std::string& bytes) {
  AppendBytes(l, bytes.data(), bytes.size());
}

void ClearOutput(Line& l) {
  l.outEnd = 0;
  l.outWritten = 0;
  NoteOutput(l);
}
size_t PendingInput(const Line& l) {
  return l.in.size() - l.inTaken;
}

// CP437 characters 80h-FFh as UTF-8, for a utf8 line.
struct Utf8Table {
  std::string of[128];
  Utf8Table() {
    for (int i = 0; i < 128; ++i) of[i] = Cp437CharToUtf8(static_cast<uint8_t>(0x80 + i));
  }
};
const Utf8Table kUtf8Of;

const std::string& Utf8Of(uint8_t byte) {
  return kUtf8Of.of[byte - 0x80];
}

// The length of the UTF-8 sequence a lead byte starts; 0 for a byte that
// cannot start one.
size_t Utf8Length(uint8_t lead) {
  if (lead >= 0xC2 && lead <= 0xDF) return 2;
  if (lead >= 0xE0 && lead <= 0xEF) return 3;
  if (lead >= 0xF0 && lead <= 0xF4) return 4;
  return 0;
}

// A received data byte from a UTF-8 terminal, into CP437.
void TakeUtf8Byte(Line& l, uint8_t byte) {
  std::string& seq = l.utf8Pending;
  if (!seq.empty()) {
    if ((byte & 0xC0) == 0x80) {
      seq.push_back(static_cast<char>(byte));
      if (seq.size() == Utf8Length(static_cast<uint8_t>(seq[0]))) {
        l.in += Utf8ToCp437(seq);
        seq.clear();
      }
      return;
    }
    l.in.push_back('?');  // a sequence cut short
    seq.clear();
  }
  if (byte < 0x80) {
    l.in.push_back(static_cast<char>(byte));
  } else if (Utf8Length(byte)) {
    seq.push_back(static_cast<char>(byte));
  } else {
    l.in.push_back('?');
  }
}

void AppendOutput(Line& l, uint8_t byte) {
  if (l.utf8 && byte >= 0x80) {
    AppendBytes(l, Utf8Of(byte));  // UTF-8 never holds FFh: nothing to double
  } else if (l.telnet) {
    std::string sent;
    TelnetSend(sent, byte);
    AppendBytes(l, sent);
  } else {
    AppendBytes(l, reinterpret_cast<const char*>(&byte), 1);
  }
}

ssize_t WriteSome(Line& l, const char* bytes, size_t count) {
  if (l.socket) return send(l.outFd, bytes, count, MSG_DONTWAIT | MSG_NOSIGNAL);
  if (l.nonBlocking) return write(l.outFd, bytes, count);
  // A descriptor we share with the board: non-blocking only for this write.
  int flags = fcntl(l.outFd, F_GETFL);
  if (flags >= 0) fcntl(l.outFd, F_SETFL, flags | O_NONBLOCK);
  ssize_t written = write(l.outFd, bytes, count);
  int saved = errno;
  if (flags >= 0) fcntl(l.outFd, F_SETFL, flags);
  errno = saved;
  return written;
}

void InputReady(void* context, short revents);
void OutputReady(void* context, short revents);

void WatchInput(Line& l, bool on) {
  if (on && l.inSource < 0 && l.carrier) {
    l.inSource = AddPollSource(PollSource{l.inFd, POLLIN, InputReady, &l});
  } else if (!on && l.inSource >= 0) {
    RemovePollSource(l.inSource);
    l.inSource = -1;
  }
}

void WatchOutput(Line& l, bool on) {
  if (on && l.outSource < 0 && l.carrier) {
    l.outSource = AddPollSource(PollSource{l.outFd, POLLOUT, OutputReady, &l});
  } else if (!on && l.outSource >= 0) {
    RemovePollSource(l.outSource);
    l.outSource = -1;
  }
}

void TakeInput(Line& l, const uint8_t* bytes, size_t count) {
  std::string data, reply;
  const uint8_t* text = bytes;
  if (l.telnet) {
    TelnetReceive(l.telnetState, bytes, count, data, reply);
    text = reinterpret_cast<const uint8_t*>(data.data());
    count = data.size();
  }
  if (l.utf8) {
    for (size_t i = 0; i < count; ++i) TakeUtf8Byte(l, text[i]);
  } else {
    l.in.append(reinterpret_cast<const char*>(text), count);
  }
  NoteLineChange();
  if (!reply.empty()) {
    AppendBytes(l, reply);
    LineFlush(l);
  }
}

// One read of what the descriptor has; true when it gave bytes.
bool ReadInput(Line& l) {
  if (!l.carrier) return false;
  uint8_t buffer[4096];
  ssize_t n = l.socket ? recv(l.inFd, buffer, sizeof buffer, MSG_DONTWAIT)
                       : read(l.inFd, buffer, sizeof buffer);
  if (n > 0) {
    TakeInput(l, buffer, static_cast<size_t>(n));
    return true;
  }
  if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR))
    LineLoseCarrier(l);  // end of file, hang-up or reset
  return false;
}

void InputReady(void* context, short) {
  Line& l = *static_cast<Line*>(context);
  if (!l.carrier) return;
  if (ReadInput(l) && PendingInput(l) >= kLineInputLimit) WatchInput(l, false);
  NoteActivity();
  UartLineChanged(l.uart);
}

void OutputReady(void* context, short revents) {
  Line& l = *static_cast<Line*>(context);
  LineFlush(l);
  if (l.carrier && PendingOutput(l) && (revents & (POLLHUP | POLLERR)) && !(revents & POLLOUT))
    LineLoseCarrier(l);
  if (l.holding && (!l.carrier || PendingOutput(l) < kLineHoldAt)) l.holding = false;
  NoteActivity();
  UartLineChanged(l.uart);
}

// --- The UART's side ---------------------------------------------------------

bool Receive(void* context, uint8_t& byte) {
  Line& l = *static_cast<Line*>(context);
  if (!l.carrier || PendingInput(l) == 0) return false;
  byte = static_cast<uint8_t>(l.in[l.inTaken++]);
  if (l.inTaken == l.in.size()) {
    l.in.clear();
    l.inTaken = 0;
  } else if (l.inTaken >= 4096 && l.inTaken * 2 >= l.in.size()) {
    l.in.erase(0, l.inTaken);
    l.inTaken = 0;
  }
  if (l.inSource < 0 && PendingInput(l) < kLineInputLimit / 2) WatchInput(l, true);
  return true;
}

// Transmit's way for a byte that is not plain or fills the buffer (out of
// line, so that the usual byte costs a few instructions).
[[gnu::noinline]] bool TransmitQueued(Line& l, uint8_t byte) {
  if (!l.carrier) return true;  // shifted out into nothing
  if (PendingOutput(l) >= kLineHoldAt) {
    LineFlush(l);
    if (!l.carrier) return true;
    if (PendingOutput(l) >= kLineHoldAt) {
      l.holding = true;
      return false;
    }
  }
  AppendOutput(l, byte);
  if (PendingOutput(l) >= kLineFlushAt) LineFlush(l);
  return true;
}

bool Transmit(void* context, uint8_t byte) {
  Line& l = *static_cast<Line*>(context);
  // The usual byte: plain, with room to spare before the next write.
  const size_t end = l.outEnd;
  if (byte >= l.plainBelow || end >= l.fastEnd) [[unlikely]]
    return TransmitQueued(l, byte);
  l.out[end] = static_cast<char>(byte);
  l.outEnd = end + 1;
  return true;
}

uint8_t ModemInputs(void* context) {
  Line& l = *static_cast<Line*>(context);
  if (l.carrier && HangUpSignalled()) LineLoseCarrier(l);
  uint8_t inputs = l.deviceModem ? l.deviceInputs : kModemDcd | kModemDsr | kModemCts;
  if (!l.carrier) inputs &= ~kModemDcd;
  return inputs;
}

}  // namespace

UartLine LineBackend(Line& line) {
  UartLine backend;
  backend.context = &line;
  backend.receive = Receive;
  backend.transmit = Transmit;
  backend.modemInputs = ModemInputs;
  backend.changes = &linesShared.changes;
  if (line.kind == LineKind::Tty) {
    backend.modemOutputs = TtyModemOutputs;
    backend.lineSettings = TtyLineSettings;
  }
  return backend;
}

void NoteLineChange() {
  linesShared.changes.fetch_add(1, std::memory_order_relaxed);
}

void LineConnect(Line& l) {
  l.carrier = true;
  NoteOutput(l);
  NoteLineChange();
  WatchInput(l, true);
  if (l.deviceModem) l.deviceInputs = TtyReadModemInputs(l);
  if (l.telnet && l.telnetSettled) {
    // The board settled character mode with the client: take it as agreed.
    TelnetGreeting(l.telnetState);
  } else if (l.telnet) {
    AppendBytes(l, TelnetGreeting(l.telnetState));
    LineFlush(l);
  }
}

void LineLoseCarrier(Line& l) {
  if (!l.carrier) return;
  l.carrier = false;
  NoteLineChange();
  l.in.clear();
  l.inTaken = 0;
  ClearOutput(l);
  l.utf8Pending.clear();
  l.holding = false;
  l.stalledSince = 0;
  WatchInput(l, false);
  WatchOutput(l, false);
  NoteActivity();
}

namespace {

void WriteOutput(Line& l) {
  while (l.carrier && PendingOutput(l) > 0) {
    ssize_t n = WriteSome(l, l.out.data() + l.outWritten, PendingOutput(l));
    if (n > 0) {
      l.outWritten += static_cast<size_t>(n);
      l.stalledSince = 0;
      l.lastWriteAt = ClockNanos();
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      if (!l.stalledSince) l.stalledSince = ClockNanos();
      WatchOutput(l, true);
      return;
    }
    LineLoseCarrier(l);  // EPIPE, ECONNRESET, EIO: the caller is gone
    return;
  }
  ClearOutput(l);
  WatchOutput(l, false);
}

}  // namespace

void LineFlush(Line& l) {
  WriteOutput(l);
  NoteOutput(l);
}

bool LineReadNow(Line& l) {
  const bool read = ReadInput(l);
  if (read) NoteActivity();
  return read;
}

void LineIdle(Line& l) {
  if (!l.carrier) return;
  if (HangUpSignalled()) {
    LineLoseCarrier(l);
    return;
  }
  LineFlush(l);
  if (l.holding && (!l.carrier || PendingOutput(l) < kLineHoldAt)) l.holding = false;
  if (l.carrier && PendingOutput(l) && l.stalledSince) {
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
  while (l.carrier && PendingOutput(l) > 0) {
    size_t before = PendingOutput(l);
    LineFlush(l);
    if (!l.carrier || PendingOutput(l) == 0) break;
    if (PendingOutput(l) < before) lastProgress = ClockNanos();
    if (ClockNanos() - lastProgress >= kLineCloseGiveUpNanos) break;
    pollfd wait{l.outFd, POLLOUT, 0};
    ClockPoll(&wait, 1, ClockNanos() + 100'000'000, 100'000'000);
  }
  if (l.carrier && PendingOutput(l) == 0) AwaitTaken(l);
  WatchInput(l, false);
  WatchOutput(l, false);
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
  NoteOutput(l);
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
