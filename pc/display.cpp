// The sysop's screen: video memory captured as a frame, the pure rendering
// of one frame into the next as terminal bytes, and the display's life on
// the sysop's terminal (boot, rate-limited flushes, shell, shutdown, dump).
#include "pc/display.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "pc/clock.h"
#include "pc/devices.h"
#include "pc/idle.h"
#include "pc/machine.h"
#include "pc/memory.h"
#include "pc/terminal.h"

namespace pc {

namespace {

constexpr uint8_t kCursorHiddenBit = 0x20;  // in the cursor's start line

// PC colour numbers (blue 1, red 4, brown 6) to ANSI ones (red 1, blue 4).
constexpr int kAnsiColour[8] = {0, 4, 2, 6, 1, 5, 3, 7};

struct DisplayState {
  bool present = false;  // a terminal to draw on
  Frame shown;           // what the terminal shows now
  uint64_t lastDrawNanos = 0;
};
DisplayState display;

void AppendNumber(std::string& out, int n) {
  char text[12];
  std::snprintf(text, sizeof text, "%d", n);
  out += text;
}

void MoveTo(std::string& out, int row, int column) {
  out += "\x1b[";
  AppendNumber(out, row + 1);
  out += ';';
  AppendNumber(out, column + 1);
  out += 'H';
}

// The whole attribute each time: foreground (bright ones as 90-97, which
// terminals show as the PC's bright colours), background, blink.
void SetColours(std::string& out, uint8_t attribute) {
  int foreground = kAnsiColour[attribute & 7];
  out += (attribute & 0x08) ? "\x1b[0;9" : "\x1b[0;3";
  out += static_cast<char>('0' + foreground);
  out += ";4";
  out += static_cast<char>('0' + kAnsiColour[(attribute >> 4) & 7]);
  if (attribute & 0x80) out += ";5";
  out += 'm';
}

bool CursorShown(const Frame& f) {
  return f.cursorVisible && f.cursorRow >= 0 && f.cursorRow < kScreenRows && f.cursorColumn >= 0 &&
         f.cursorColumn < kScreenColumns;
}

void Draw(bool force) {
  uint64_t now = ClockNanos();
  bool due = force || !display.shown.valid || now - display.lastDrawNanos >= kDisplayIntervalNanos;
  Frame next = CaptureFrame();
  if (!due) {
    const Frame& shown = display.shown;
    if (std::memcmp(next.cells, shown.cells, sizeof next.cells) != 0 ||
        next.cursorRow != shown.cursorRow || next.cursorColumn != shown.cursorColumn ||
        next.cursorVisible != shown.cursorVisible)
      WakeAt(display.lastDrawNanos + kDisplayIntervalNanos);  // draw it when the time comes
    return;
  }
  std::string bytes = RenderFrame(display.shown, next);
  display.shown = next;
  display.shown.valid = true;
  if (!bytes.empty()) {
    TerminalWrite(bytes);
    display.lastDrawNanos = now;
  }
}

}  // namespace

Frame CaptureFrame() {
  bool mono = Peek(kBiosDataSegment, kBdaVideoMode) == 7;
  Frame f;
  const uint8_t* memory = MemoryAt((mono ? kMonoVideoSegment : kColourVideoSegment) * 16u);
  std::memcpy(f.cells, memory, sizeof f.cells);  // cells are (character, attribute) as in memory
  uint16_t position = PeekWord(kBiosDataSegment, kBdaCursorPos);  // page 0
  f.cursorRow = position >> 8;
  f.cursorColumn = position & 0xFF;
  f.cursorVisible = !(Peek(kBiosDataSegment, kBdaCursorShape + 1) & kCursorHiddenBit);
  f.valid = true;
  return f;
}

namespace {

// Where the terminal's cursor is and the colours it draws in; -1: unknown.
struct Pen {
  int row = -1, column = -1, attribute = -1;
};

void DrawCell(std::string& out, Pen& pen, int row, int column, const Cell& cell) {
  if (row != pen.row || column != pen.column) MoveTo(out, row, column);
  if (cell.attribute != pen.attribute) SetColours(out, cell.attribute);
  out += Cp437CharToUtf8(cell.character);
  pen.row = row;
  pen.attribute = cell.attribute;
  // At the right edge (wrap off) the terminal's cursor stays put.
  pen.column = column + 1 < kScreenColumns ? column + 1 : -1;
}

// The cells that differ from `previous` (every one when it is not valid);
// true when any was drawn.
bool DrawChangedCells(std::string& out, const Frame& previous, const Frame& next) {
  const bool full = !previous.valid;
  bool drew = false;
  Pen pen;
  for (int row = 0; row < kScreenRows; ++row) {
    for (int column = 0; column < kScreenColumns; ++column) {
      const Cell& cell = next.cells[row][column];
      if (!full && cell == previous.cells[row][column]) continue;
      if (!drew && !full) out += "\x1b[?25l";  // no cursor flying across the screen
      drew = true;
      DrawCell(out, pen, row, column, cell);
    }
  }
  return drew;
}

// The cursor shown where `next` has it; `hidden` when drawing turned it off.
void PlaceCursor(std::string& out, const Frame& previous, const Frame& next, bool hidden) {
  if (CursorShown(next)) {
    if (hidden || !CursorShown(previous) || previous.cursorRow != next.cursorRow ||
        previous.cursorColumn != next.cursorColumn) {
      MoveTo(out, next.cursorRow, next.cursorColumn);
      out += "\x1b[?25h";
    }
  } else if (!hidden && CursorShown(previous)) {
    out += "\x1b[?25l";
  }
}

}  // namespace

std::string RenderFrame(const Frame& previous, const Frame& next) {
  std::string out;
  const bool full = !previous.valid;
  if (full) out += "\x1b[?25l\x1b[0m\x1b[H\x1b[2J";
  const bool drew = DrawChangedCells(out, previous, next);
  PlaceCursor(out, previous, next, full || drew);  // the cursor is off after either
  return out;
}

void DisplayFlush() {
  if (display.present) Draw(false);
}

void DisplayFlushIfDue() {
  if (display.present && ClockNanos() - display.lastDrawNanos >= kDisplayIntervalNanos) Draw(false);
}

void DisplayInvalidate() {
  display.shown.valid = false;
}

void DisplayBell() {
  if (display.present) TerminalWrite("\x07");
}

bool DisplayPresent() {
  return display.present;
}

std::string ScreenRowText(int row) {
  Frame f = CaptureFrame();
  std::string text;
  if (row < 0 || row >= kScreenRows) return text;
  for (const Cell& cell : f.cells[row]) text += static_cast<char>(cell.character);
  return text;
}

std::string ScreenText() {
  Frame f = CaptureFrame();
  std::string text;
  for (const auto& row : f.cells) {
    int end = kScreenColumns;
    while (end > 0 && (row[end - 1].character == ' ' || row[end - 1].character == 0)) --end;
    for (int column = 0; column < end; ++column) text += Cp437CharToUtf8(row[column].character);
    text += '\n';
  }
  return text;
}

void DisplayReset() {
  TerminalClose();
  display = DisplayState{};
}

void DisplayBoot(const Settings& settings, const ComSettings& com) {
  display.present = TerminalOpen(TerminalPathFor(settings, com));
}

void DisplayShutdown(const std::string& screenDumpPath) {
  if (display.present) Draw(true);
  if (!screenDumpPath.empty()) {
    // Through stdio: the program links no iostreams (their locale tables
    // would be relocated at every start).
    const std::string text = ScreenText();
    std::FILE* dump = std::fopen(screenDumpPath.c_str(), "wb");
    bool written = dump && std::fwrite(text.data(), 1, text.size(), dump) == text.size();
    if (dump && std::fclose(dump) != 0) written = false;
    if (!written) std::fprintf(stderr, "PC_SCREEN_DUMP: cannot write %s\n", screenDumpPath.c_str());
  }
  TerminalClose();
  display.present = false;
}

bool DisplaySuspendTerminal() {
  if (!display.present) return false;
  Draw(true);
  TerminalLeave();
  return true;
}

void DisplayResumeTerminal() {
  if (!display.present) return;
  TerminalEnter();
  DisplayInvalidate();
  Draw(true);
}

}  // namespace pc
