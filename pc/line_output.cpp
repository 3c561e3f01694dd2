// The line's output: bytes for the caller collected in a buffer and written
// in large non-blocking writes, the usual byte stored with no more than a
// compare, and the UART's transmitter held while the caller takes nothing.
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "pc/clock.h"
#include "pc/idle.h"
#include "pc/line_parts.h"
#include "pc/uart.h"

namespace pc {
namespace {

// The buffer's first size: a flush's worth with room for a few long
// characters after it.
constexpr size_t kLineFirstBuffer = 2 * kLineFlushAt;

// Room for `count` more bytes at the end: the written bytes make way first,
// then the buffer grows.
void MakeRoom(Line& l, size_t count) {
  if (l.outEnd + count <= l.out.size()) return;
  if (l.outWritten) {
    std::memmove(l.out.data(), l.out.data() + l.outWritten, LinePendingOutput(l));
    l.outEnd -= l.outWritten;
    l.outWritten = 0;
  }
  if (l.outEnd + count > l.out.size())
    l.out.resize(std::max({l.out.size() * 2, l.outEnd + count, kLineFirstBuffer}));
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

void OutputReady(void* context, short revents) {
  Line& l = *static_cast<Line*>(context);
  LineFlush(l);
  if (l.carrier && LinePendingOutput(l) && (revents & (POLLHUP | POLLERR)) && !(revents & POLLOUT))
    LineLoseCarrier(l);
  if (l.holding && (!l.carrier || LinePendingOutput(l) < kLineHoldAt)) l.holding = false;
  NoteActivity();
  UartLineChanged(l.uart);
}

void WriteOutput(Line& l) {
  while (l.carrier && LinePendingOutput(l) > 0) {
    ssize_t n = WriteSome(l, l.out.data() + l.outWritten, LinePendingOutput(l));
    if (n > 0) {
      l.outWritten += static_cast<size_t>(n);
      l.stalledSince = 0;
      l.lastWriteAt = ClockNanos();
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      if (!l.stalledSince) l.stalledSince = ClockNanos();
      LineWatchOutput(l, true);
      return;
    }
    LineLoseCarrier(l);  // EPIPE, ECONNRESET, EIO: the caller is gone
    return;
  }
  LineClearOutput(l);
  LineWatchOutput(l, false);
}

// Transmit's way for a byte that is not plain or fills the buffer (out of
// line, so that the usual byte costs a few instructions).
[[gnu::noinline]] bool TransmitQueued(Line& l, uint8_t byte) {
  if (!l.carrier) return true;  // shifted out into nothing
  if (LinePendingOutput(l) >= kLineHoldAt) {
    LineFlush(l);
    if (!l.carrier) return true;
    if (LinePendingOutput(l) >= kLineHoldAt) {
      l.holding = true;
      return false;
    }
  }
  LineAppendOutput(l, byte);
  if (LinePendingOutput(l) >= kLineFlushAt) LineFlush(l);
  return true;
}

}  // namespace

void NoteLineOutput(Line& l) {
  l.plainBelow = l.utf8 ? 0x80 : l.telnet ? kTelnetIac : 0x100;
  l.fastEnd = l.carrier ? std::min(l.out.size(), l.outWritten + kLineFlushAt - 1) : 0;
}

void LineAppend(Line& l, const char* bytes, size_t count) {
  MakeRoom(l, count);
  std::memcpy(l.out.data() + l.outEnd, bytes, count);
  l.outEnd += count;
  NoteLineOutput(l);
}
void LineAppend(Line& l, const std::string& bytes) {
  LineAppend(l, bytes.data(), bytes.size());
}

void LineClearOutput(Line& l) {
  l.outEnd = 0;
  l.outWritten = 0;
  NoteLineOutput(l);
}

void LineWatchOutput(Line& l, bool on) {
  LineWatch(l, l.outSource, l.outFd, POLLOUT, OutputReady, on);
}

bool LineTransmit(void* context, uint8_t byte) {
  Line& l = *static_cast<Line*>(context);
  // The usual byte: plain, with room to spare before the next write.
  const size_t end = l.outEnd;
  if (byte >= l.plainBelow || end >= l.fastEnd) [[unlikely]]
    return TransmitQueued(l, byte);
  l.out[end] = static_cast<char>(byte);
  l.outEnd = end + 1;
  return true;
}

void LineFlush(Line& l) {
  WriteOutput(l);
  NoteLineOutput(l);
}

}  // namespace pc
