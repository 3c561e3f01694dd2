// The line's input: read when the descriptor has some, filtered, and handed
// to the UART a byte at a time; reading pauses while much waits.
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

#include "pc/idle.h"
#include "pc/line_parts.h"
#include "pc/uart.h"

namespace pc {
namespace {

void TakeInput(Line& l, const uint8_t* bytes, size_t count) {
  std::string reply;
  LineFilterInput(l, bytes, count, reply);
  NoteLineChange();
  // Telnet's answers join the same output buffer as the door's own bytes, so they keep their
  // place, and are flushed at once instead of waiting for kLineFlushAt.
  if (!reply.empty()) {
    LineAppend(l, reply);
    LineFlush(l);
  }
}

void InputReady(void* context, short) {
  Line& l = *static_cast<Line*>(context);
  if (!l.carrier) return;
  // Unread bytes then stay with the descriptor until LineReceive has drained enough to watch it
  // again.
  if (LineReadInput(l) && LinePendingInput(l) >= kLineInputLimit) LineWatchInput(l, false);
  NoteActivity();
  UartLineChanged(l.uart);
}

}  // namespace

void LineWatchInput(Line& l, bool on) {
  LineWatch(l, l.inSource, l.inFd, POLLIN, InputReady, on);
}

bool LineReadInput(Line& l) {
  if (!l.carrier) return false;
  uint8_t buffer[4096];
  ssize_t n = l.socket ? recv(l.inFd, buffer, sizeof buffer, MSG_DONTWAIT)
                       : read(l.inFd, buffer, sizeof buffer);
  if (n > 0) {
    TakeInput(l, buffer, static_cast<size_t>(n));
    // True even when the filters kept everything, as with a bare telnet command, so l.in may still
    // be empty.
    return true;
  }
  // Zero is tested first because errno means nothing then; a read that merely found nothing or was
  // interrupted keeps the carrier.
  if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR))
    LineLoseCarrier(l);  // end of file, hang-up or reset
  return false;
}

bool LineReadNow(Line& l) {
  const bool read = LineReadInput(l);
  if (read) NoteActivity();
  return read;
}

bool LineReceive(void* context, uint8_t& byte) {
  Line& l = *static_cast<Line*>(context);
  if (!l.carrier || LinePendingInput(l) == 0) return false;
  byte = static_cast<uint8_t>(l.in[l.inTaken++]);
  if (l.inTaken == l.in.size()) {
    l.in.clear();
    // Erasing waits until the taken part is at least half, so it never moves more bytes than were
    // taken: of 10000, the first 5000 go at once.
    l.inTaken = 0;
  } else if (l.inTaken >= 4096 && l.inTaken * 2 >= l.in.size()) {
    l.in.erase(0, l.inTaken);
    l.inTaken = 0;
  }
  // Resuming only below half the limit keeps the poll source from being switched at every byte.
  if (l.inSource < 0 && LinePendingInput(l) < kLineInputLimit / 2) LineWatchInput(l, true);
  return true;
}

}  // namespace pc
