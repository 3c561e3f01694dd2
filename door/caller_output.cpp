// The door's output path: every text goes to the main window for the sysop
// and, in a remote session, to the caller through the transmit queue, with
// the door's "@X" colour codes and "@...@" macros translated on the way.
#include "door/caller_output.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "door/caller_record.h"
#include "door/comm_port.h"
#include "door/display_files.h"
#include "door/door_state.h"
#include "door/local_windows.h"
#include "door/session_end.h"
#include "door/status_line.h"
#include "pc/bios.h"
#include "pc/clock.h"
#include "pc/idle.h"
#include "serial/com_driver.h"

namespace door {

namespace {

constexpr long kSecondsPerDay = 86400;

// A colour code's digit; anything that is not a hexadecimal digit counts
// as 0, and so does a digit missing at the end of the text.
int HexDigit(const std::string& text, size_t position) {
  if (position >= text.size()) return 0;
  char c = text[position];
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return 0;
}

// One wait at the machine's idle point while the UART works through the
// transmit queue; a carrier lost meanwhile ends the session there, as at
// the door's other waits. Nothing of the door's own is due meanwhile: the
// machine sleeps through timer ticks to the UART's or the line's next
// change (a byte's end, room on a held line, its stall limit).
void WaitForTransmitter() {
  pc::IdleUntil(UINT64_MAX);
  if (!CarrierPresent()) CarrierLost();
}

int QueuedBytes(int port) {
  int sent = 0, queued = 0;
  serial::ComOutStatus(port, sent, queued);
  return queued;
}

// Hands one piece (at most kLongestRemoteWrite bytes) to the transmit
// queue. A queue without room for the whole piece takes none of it: the
// write is tried again after each wait until it fits, so nothing is dropped.
void QueuePiece(int port, const std::string& piece) {
  while (serial::ComWrite(port, piece) == serial::kComQueueFull) WaitForTransmitter();
}

// One piece to the caller, then a wait until it has gone out, so output
// never runs ahead of the caller by more than one piece (and the queue is
// empty whenever the door writes).
void Transmit(const std::string& piece) {
  const int port = callerRecord.comPort;
  QueuePiece(port, piece);
  while (QueuedBytes(port) > 0) WaitForTransmitter();
}

// Plain text to the caller (a remote session) and the main window, each
// character shown once the UART has taken it from the queue: the screen is
// what sending the characters one by one shows, at every moment the
// program waits.
void SendAndShow(const std::string& text) {
  if (!CarrierPresent()) CarrierLost();
  const int port = callerRecord.comPort;
  for (size_t start = 0; start < text.size(); start += kLongestRemoteWrite) {
    const std::string piece =
        text.size() <= kLongestRemoteWrite ? text : text.substr(start, kLongestRemoteWrite);
    QueuePiece(port, piece);  // into an empty queue: what leaves it is the piece's
    size_t shown = 0;
    for (;;) {
      const size_t queued = static_cast<size_t>(QueuedBytes(port));
      const size_t taken = piece.size() - std::min(queued, piece.size());
      if (taken > shown) {
        LocalPrint(piece.substr(shown, taken - shown));
        shown = taken;
      }
      if (queued == 0) break;
      WaitForTransmitter();
    }
  }
}

void SetAttributeCode(char code) {
  int fg = outputState.currentFg, bg = outputState.currentBg;
  if (code == 'b') SetLocalColor(fg + 16, bg);
  if (code == 'i') SetLocalColor(bg, fg);
  if (code == 'n') SetLocalColor(fg, bg);
}

}  // namespace

TextPiece ReadTextPiece(const std::string& text, size_t position) {
  TextPiece piece;
  size_t rest = text.size() - position;
  if (text[position] != '@') {
    size_t next = text.find('@', position);
    piece.length = (next == std::string::npos ? text.size() : next) - position;
    return piece;
  }
  char second = rest > 1 ? text[position + 1] : '\0';
  if (second == 'X') {
    char third = rest > 2 ? text[position + 2] : '\0';
    if (third == 'b' || third == 'i' || third == 'n') {
      piece.kind = TextPieceKind::LocalAttribute;
      piece.attributeCode = third;
      piece.length = 3;
      return piece;
    }
    piece.kind = TextPieceKind::Colour;
    piece.bg = HexDigit(text, position + 2);
    piece.fg = HexDigit(text, position + 3);
    piece.length = std::min<size_t>(4, rest);
    return piece;
  }
  if (second == '@') {
    piece.kind = TextPieceKind::Nothing;
    piece.length = 2;
    return piece;
  }
  size_t closing = text.find('@', position + 1);
  if (closing == std::string::npos) {
    piece.kind = TextPieceKind::Nothing;  // a lone "@" is dropped
    piece.length = 1;
    return piece;
  }
  piece.kind = TextPieceKind::Macro;
  piece.length = closing - position + 1;
  return piece;
}

std::string CallerText(const std::string& text) {
  std::string spliced;
  spliced.reserve(text.size());
  for (char c : text) {
    if (c == '@')
      spliced += kCallerAt;
    else
      spliced += c;
  }
  return spliced;
}

void PrintCodes(const std::string& text) {
  ShowStatusLine();
  for (size_t position = 0; position < text.size();) {
    TextPiece piece = ReadTextPiece(text, position);
    switch (piece.kind) {
      case TextPieceKind::Plain:
        if (IsLocalSession()) {
          // The same screen as one character at a time, faster.
          LocalPrint(text.substr(position, piece.length));
        } else {
          SendAndShow(text.substr(position, piece.length));
        }
        break;
      case TextPieceKind::Colour:
        SetColor(piece.fg, piece.bg);
        break;
      case TextPieceKind::LocalAttribute:
        SetAttributeCode(piece.attributeCode);
        break;
      case TextPieceKind::Nothing:
        break;
      case TextPieceKind::Macro: {
        std::string expansion = ExpandMacro(text.substr(position, piece.length));
        RemoteSend(expansion);
        LocalPrint(expansion);
        break;
      }
    }
    position += piece.length;
  }
}

namespace {

// PrintLine's work; `indent` centres the text: it starts that many columns
// from the left edge, counted from the cursor (a cursor past it adds none).
void PrintIndented(const std::string& text, const LineOptions& options, int indent) {
  // The time check comes first: a warning it prints sets its own colour,
  // which must not become the colour of this line.
  if (outputState.skipTimeCheck == "N") {
    outputState.skipTimeCheck = "Y";
  } else {
    callerRecord.minutesLeft = MinutesLeft();
    CheckTimeWarnings(callerRecord.minutesLeft);
  }
  SetColor(options.colour, outputState.currentBg);
  if (indent == 0) {
    PrintCodes(text);
  } else {
    int row = 0, column = 0;
    WinGetCursor(doorSession.currentWindow, row, column);
    PrintCodes(std::string(static_cast<size_t>(std::max(0, indent - column)), ' ') + text);
  }
  if (options.beep) SoundBell();
  if (options.newlines > 0) NewLines(options.newlines);
}

}  // namespace

void PrintLine(const std::string& text, const LineOptions& options) {
  PrintIndented(text, options, 0);
}

void CentreText(const std::string& text, const LineOptions& options) {
  PrintIndented(text, options, (80 - static_cast<int>(VisibleText(text).size())) / 2);
}

void NewLines(int count) {
  if (outputState.lineCount > 23) outputState.lineCount = 0;
  for (int i = 0; i < count; ++i) {
    LocalPrint("", true);
    RemoteSend("\r\n");
  }
  outputState.lineCount += count;
}

void SetColor(int fg, int bg) {
  if (fg == kKeepColour) {
    RemoteSend("");  // still a look at the carrier, as every send is
    return;
  }
  SetLocalColor(fg, bg);
  outputState.currentFg = fg;
  outputState.currentBg = bg;
  RemoteSend(callerRecord.graphics == 0 ? "" : AnsiColor(fg, bg));
}

std::string AnsiColor(int fg, int bg) {
  int intensity = 0;
  if (fg > 7) {
    intensity = 1;
    fg -= 8;
  }
  return "\x1b[" + std::to_string(intensity) + ";" + std::to_string(AnsiColorNumber(fg)) + ";" +
         std::to_string(AnsiColorNumber(bg) + 10) + "m";
}

int AnsiColorNumber(int n) {
  static constexpr int kAnsi[8] = {30, 34, 32, 36, 31, 35, 33, 37};
  return n >= 0 && n <= 7 ? kAnsi[n] : n;
}

void SetLocalColor(int fg, int bg) {
  WinSetAttribute(doorSession.currentWindow, ColorAttribute(fg, bg));
}

void LocalPrint(const std::string& text, bool newline) {
  if (newline)
    WinWrite(doorSession.currentWindow, text + "\r\n");
  else
    WinWrite(doorSession.currentWindow, text);
}

void RemoteSend(const std::string& text) {
  if (IsLocalSession()) return;
  if (!CarrierPresent()) CarrierLost();
  if (text.size() <= kLongestRemoteWrite) {  // one piece: no copy
    if (!text.empty()) Transmit(text);
    return;
  }
  for (size_t start = 0; start < text.size(); start += kLongestRemoteWrite)
    Transmit(text.substr(start, kLongestRemoteWrite));
}

int RemoteCharsWaiting() {
  if (IsLocalSession()) return 0;
  if (!CarrierPresent()) CarrierLost();
  int count = 0;
  serial::ComInCount(callerRecord.comPort, count);
  return count;
}

void RemoteGetChar(std::string& text) {
  if (IsLocalSession()) return;
  if (!CarrierPresent()) CarrierLost();
  int count = 0;
  serial::ComInCount(callerRecord.comPort, count);
  if (count <= 0) return;
  std::string received;
  serial::ComRead(callerRecord.comPort, 1, received);
  if (!received.empty()) text = received;
  pc::NoteActivity();  // a byte taken is progress: the next wait only looks
}

void ClearScreen() {
  doorSession.currentWindow = kMainWindow;
  outputState.lineCount = 0;
  SetLocalColor(outputState.currentFg, outputState.currentBg);
  WinClear(kMainWindow);
  // A BBS terminal clears on the form feed; an xterm-like one takes it as a
  // line feed, so a caller who gets ANSI colour (any graphics value but 0,
  // as a DORINFO's 2 is) also gets the erase and the cursor home.
  if (!IsLocalSession()) RemoteSend(callerRecord.graphics != 0 ? "\f\x1b[2J\x1b[H" : "\f");
  ShowStatusLine();
}

void EraseLine() {
  int row = 0, column = 0;
  WinGetCursor(doorSession.currentWindow, row, column);
  for (int i = 1; i < column; ++i) {
    LocalPrint("\b \b");
    if (!IsLocalSession()) RemoteSend("\b \b");
  }
}

void LocateCursor(int row, int column) {
  WinSetCursor(doorSession.currentWindow, row, column);
}

void PadToColumn(int column) {
  int row = 0, current = 0;
  WinGetCursor(doorSession.currentWindow, row, current);
  if (current < column) LocalPrint(std::string(static_cast<size_t>(column - current), ' '));
}

bool KeyPressed(std::string& key) {
  if (!pc::BiosKeyWaiting()) return false;
  uint16_t keystroke = pc::BiosReadKey();
  char ascii = static_cast<char>(keystroke & 0xFF);
  char scan = static_cast<char>(keystroke >> 8);
  key = ascii == '\0' ? std::string{'\0', scan} : std::string(1, ascii);
  return true;
}

void GraphicsOff() {
  if (!outputState.graphicsAside) {
    outputState.asideGraphics = callerRecord.graphics;
    outputState.graphicsAside = true;
  }
  callerRecord.graphics = 0;
}

void GraphicsBack() {
  if (!outputState.graphicsAside) return;
  callerRecord.graphics = outputState.asideGraphics;
  outputState.graphicsAside = false;
}

void Pause(int seconds) {
  long start = CurrentSecondOfDay();
  for (;;) {
    // The clock read before the second: the pause's end is never placed late.
    const uint64_t nanos = pc::ClockNanos();
    const double now = pc::ClockSeconds();
    long elapsed = (CurrentSecondOfDay() - start + kSecondsPerDay) % kSecondsPerDay;
    if (elapsed >= seconds) return;
    if (!IsLocalSession() && !CarrierPresent()) CarrierLost();
    // Nothing changes before the end: the machine sleeps through the ticks
    // to just past its second's turn, where the clock reads that second.
    const double end = std::floor(now) + static_cast<double>(seconds - elapsed);
    pc::IdleUntil(nanos + static_cast<uint64_t>(std::ceil((end - now) * 1e9)) + 1000);
  }
}

void CarrierLost() {
  SetLocalColor(12, 0);
  LocalPrint("", true);
  LocalPrint("Carrier Dropped...", true);
  MarkLocalSession();  // nothing more goes to the port
  doorSession.sessionEnd = "the carrier dropped";
  CloseDoor();
}

}  // namespace door
