// The local screen windows: two rectangles of text-mode video memory, each
// with its own bounds, cursor and attribute, control characters, word wrap
// and the ANSI sequences its parser reads (ansi_parser.h), so that what an
// ANSI caller sees is mirrored on the sysop's screen. Characters go straight into video memory; the
// BIOS only moves the hardware cursor and scrolls or clears a rectangle.
#include "door/local_windows.h"

#include <algorithm>
#include <cstring>

#include "door/door_state.h"
#include "pc/bios.h"
#include "pc/bits.h"
#include "pc/interrupts.h"
#include "pc/memory.h"
#include "pc/ports.h"
#include "serial/com_driver.h"

namespace door {

namespace {

// Short names for the windows' records.
WindowRecord (&windows)[2] = localWindows.windows;
DisplaySettings& display = localWindows.display;

void FirstUse() {
  if (display.initialised) return;
  display.initialised = true;
  serial::ComInitialise();
}

WindowRecord* Lookup(int window) {
  if (window != kMainWindow && window != kStatusWindow) return nullptr;
  return &windows[window - 1];
}

bool Defined(const WindowRecord& w) {
  return w.top != kUndefined;
}

void ComputeWriteOffset(WindowRecord& w) {
  w.writeOffset =
      static_cast<uint16_t>((w.cursorRow * w.columnsPerRow + w.cursorColumn) * 2 + w.pageOffset);
}

// The BIOS is asked only when its cursor for the page is elsewhere: the
// status line puts the main window's cursor back before every line.
void MoveBiosCursor(WindowRecord& w) {
  const uint16_t position = uint16_t(w.cursorRow << 8 | w.cursorColumn);
  if (pc::PeekWord(pc::kBiosDataSegment, uint16_t(pc::kBdaCursorPos + (w.page & 7) * 2)) !=
      position)
    pc::BiosSetCursor(w.page, w.cursorRow, w.cursorColumn);
  ComputeWriteOffset(w);
}

// On a CGA, touching video memory outside the horizontal retrace shows snow.
// The waits are bounded so that a missing status port cannot hang the door.
void WaitForRetrace(const WindowRecord& w) {
  if (w.statusPort == 0) return;
  for (int i = 0; i < 65536 && (pc::inp(w.statusPort) & 1) != 0; ++i) {
  }
  pc::Cli();
  for (int i = 0; i < 65536 && (pc::inp(w.statusPort) & 1) == 0; ++i) {
  }
  pc::Sti();
}

uint16_t CellOffset(const WindowRecord& w, int row, int column) {
  return static_cast<uint16_t>((row * w.columnsPerRow + column) * 2 + w.pageOffset);
}

void PutCell(const WindowRecord& w, uint16_t offset, uint8_t character, uint8_t attribute) {
  WaitForRetrace(w);
  const uint32_t linear = (uint32_t{w.videoSegment} << 4) + offset;
  if (offset != 0xFFFF && linear + 1 < (1u << 20)) {  // the cell does not wrap: write it whole
    uint8_t* cell = pc::MemoryAt(linear);
    cell[0] = character;
    cell[1] = attribute;
    return;
  }
  pc::Poke(w.videoSegment, offset, character);
  pc::Poke(w.videoSegment, static_cast<uint16_t>(offset + 1), attribute);
}

uint16_t GetCell(const WindowRecord& w, uint16_t offset) {
  WaitForRetrace(w);
  return pc::PeekWord(w.videoSegment, offset);
}

void ScrollUp(const WindowRecord& w) {
  pc::BiosScrollUp(1, w.attribute, w.top, w.left, w.bottom, w.right);
}

// Down one row, scrolling the window at its bottom row.
void LineFeed(WindowRecord& w) {
  if (w.cursorRow < w.bottom) {
    ++w.cursorRow;
  } else {
    ScrollUp(w);
  }
}

void NextLine(WindowRecord& w) {
  w.cursorColumn = w.left;
  LineFeed(w);
}

// The word that ran past the right edge moves to the next row.
void WrapWord(WindowRecord& w) {
  int blank = -1;
  for (int column = w.right; column >= w.left; --column) {
    if ((GetCell(w, CellOffset(w, w.cursorRow, column)) & 0xFF) == ' ') {
      blank = column;
      break;
    }
  }
  if (blank < 0) {
    NextLine(w);
    return;
  }
  uint16_t word[256];
  const int length = w.right - blank;
  for (int i = 0; i < length; ++i) {
    const uint16_t offset = CellOffset(w, w.cursorRow, blank + 1 + i);
    word[i] = GetCell(w, offset);
    PutCell(w, offset, ' ', w.attribute);
  }
  NextLine(w);
  for (int i = 0; i < length; ++i) {
    PutCell(w, CellOffset(w, w.cursorRow, w.left + i), pc::LowByte(word[i]), pc::HighByte(word[i]));
  }
  w.cursorColumn = static_cast<uint8_t>(w.left + length);
}

// The plain writer: the character and attribute into the cursor's cell.
void StoreCharacter(WindowRecord& w, uint8_t c) {
  ComputeWriteOffset(w);
  PutCell(w, w.writeOffset, c, w.attribute);
  w.writeOffset = static_cast<uint16_t>(w.writeOffset + 2);
  if (w.cursorColumn < w.right) {
    ++w.cursorColumn;
  } else if (w.wrapMode == 0 || c == ' ') {
    NextLine(w);
  } else {
    WrapWord(w);
  }
}

// The control characters the writer acts on: BEL, BS, HT, LF, FF, CR (and
// ESC in an ANSI window), as bits.
constexpr uint32_t kControlCharacters =
    1u << 0x07 | 1u << 0x08 | 1u << 0x09 | 1u << 0x0A | 1u << 0x0C | 1u << 0x0D;
constexpr uint32_t kAnsiEscapeBit = 1u << 0x1B;

bool ActsOn(uint32_t controls, uint8_t c) {
  return c < 0x20 && ((controls >> c) & 1);
}

// A character that only takes a cell (no control character, no escape
// sequence under way or starting).
bool OnlyTakesCell(const WindowRecord& w, uint8_t c) {
  if (ActsOn(kControlCharacters, c)) return false;
  return !w.ansi || (w.parser.state == kAnsiIdle && c != 0x1B);
}

// What StoreCharacter does for each of the characters from `from` on that
// only take a cell, while the cursor stays short of the right edge, in one
// pass over the row's cells. Gives the position after them. (Not for a
// window that waits for the retrace before each cell; `from` itself only
// takes a cell, so no escape sequence is under way.)
size_t StoreRun(WindowRecord& w, const std::string& text, size_t from) {
  const size_t longest = std::min(text.size() - from, size_t(w.right - w.cursorColumn));
  const uint32_t controls = kControlCharacters | (w.ansi ? kAnsiEscapeBit : 0);
  const uint16_t offset = CellOffset(w, w.cursorRow, w.cursorColumn);
  const uint32_t linear = (uint32_t{w.videoSegment} << 4) + offset;
  const uint8_t* characters = reinterpret_cast<const uint8_t*>(text.data()) + from;
  size_t count = 0;
  if (offset + longest * 2 <= 0x10000 && linear + longest * 2 <= (1u << 20)) {
    uint8_t* cell = pc::MemoryAt(linear);
    const uint8_t attribute = w.attribute;
    for (; count < longest && !ActsOn(controls, characters[count]); ++count) {
      cell[2 * count] = characters[count];
      cell[2 * count + 1] = attribute;
    }
  } else {
    for (; count < longest && !ActsOn(controls, characters[count]); ++count)
      PutCell(w, uint16_t(offset + 2 * count), characters[count], w.attribute);
  }
  w.cursorColumn = uint8_t(w.cursorColumn + count);
  w.writeOffset = uint16_t(offset + 2 * count);
  return from + count;
}

void Tab(WindowRecord& w) {
  const int next = w.left + ((w.cursorColumn - w.left) / w.tabWidth + 1) * w.tabWidth;
  if (next > w.right) {
    NextLine(w);
  } else {
    w.cursorColumn = static_cast<uint8_t>(next);
  }
}

// Two falling tones on the speaker through timer channel 2. On the PC the
// tones were timed by busy loops sized for its speed; here a few accesses
// are enough for the speaker to sound.
void SpeakerTone(uint16_t divisor) {
  pc::outp(0x43, 0xB6);  // channel 2, low then high byte, square wave
  pc::outp(0x42, pc::LowByte(divisor));
  pc::outp(0x42, pc::HighByte(divisor));
  const uint8_t previous = pc::inp(0x61);
  pc::outp(0x61, previous | 0x03);  // gate the timer to the speaker, speaker on
  for (int i = 0; i < 4; ++i) pc::inp(0x61);
  pc::outp(0x61, previous);
}

void SoundBell() {
  if (display.bellMode == 1) {
    SpeakerTone(0x0F00);
    for (int i = 0; i < 4; ++i) pc::inp(0x61);
    SpeakerTone(0x2800);
  } else if (display.bellMode == 0) {
    pc::BiosTeletype(0x07);
  }
}

int Clamp(int value, int low, int high) {
  return std::max(low, std::min(value, high));
}

void ClampedCursor(WindowRecord& w, int row, int column) {
  w.cursorRow = static_cast<uint8_t>(Clamp(row, w.top, w.bottom));
  w.cursorColumn = static_cast<uint8_t>(Clamp(column, w.left, w.right));
  MoveBiosCursor(w);
}

void ClearWindow(WindowRecord& w) {
  pc::BiosScrollUp(0, w.attribute, w.top, w.left, w.bottom, w.right);
  w.cursorRow = w.top;
  w.cursorColumn = w.left;
  MoveBiosCursor(w);
}

// A final character of a control sequence; false when it is not one this
// interpreter handles (the character is then written as it is).
bool AnsiFinal(WindowRecord& w, uint8_t c) {
  const uint16_t* p = w.parser.parameters;
  const int count = std::max<int>(1, p[w.parser.index]);
  switch (c) {
    case 'A':
      ClampedCursor(w, w.cursorRow - count, w.cursorColumn);
      return true;
    case 'B':
      ClampedCursor(w, w.cursorRow + count, w.cursorColumn);
      return true;
    case 'C':
      ClampedCursor(w, w.cursorRow, w.cursorColumn + count);
      return true;
    case 'D':
      ClampedCursor(w, w.cursorRow, w.cursorColumn - count);
      return true;
    case 'H':
    case 'f':
      ClampedCursor(w, std::max<int>(1, p[0]) - 1, std::max<int>(1, p[1]) - 1);
      return true;
    case 's':
      w.savedRow = w.cursorRow;
      w.savedColumn = w.cursorColumn;
      return true;
    case 'u':
      ClampedCursor(w, w.savedRow, w.savedColumn);
      return true;
    case 'J':
      if (p[0] != 2) return false;
      ClearWindow(w);
      return true;
    case 'K':
      for (int column = w.cursorColumn; column <= w.right; ++column) {
        PutCell(w, CellOffset(w, w.cursorRow, column), ' ', w.attribute);
      }
      return true;
    case 'h':
      if (p[0] == 7) w.wrapMode = 1;
      return true;
    case 'l':
      w.wrapMode = 0;
      return true;
    case 'm':
      w.attribute = AnsiRendition(w.parser, w.attribute);
      return true;
    default:
      return false;
  }
}

// The ANSI writer: the parser takes the characters of escape sequences,
// the window acts on their final characters and stores every other one.
void AnsiWrite(WindowRecord& w, uint8_t c) {
  const AnsiAction action = AnsiStep(w.parser, c);
  if (action == AnsiAction::Consumed) return;
  if (action == AnsiAction::Final && AnsiFinal(w, c)) return;
  StoreCharacter(w, c);
}

}  // namespace

int16_t WinDefine(int window, int page, int top, int left, int bottom, int right) {
  FirstUse();
  WindowRecord* w = Lookup(window);
  if (!w) return kWinBadWindow;
  w->page = static_cast<uint8_t>(page);
  w->top = static_cast<uint8_t>(top - 1);
  w->left = static_cast<uint8_t>(left - 1);
  w->bottom = static_cast<uint8_t>(bottom - 1);
  w->right = static_cast<uint8_t>(right - 1);
  w->columnsPerRow = pc::PeekWord(pc::kBiosDataSegment, pc::kBdaScreenWidth);

  if (!display.segmentChosen) {
    display.segmentChosen = true;
    const uint16_t equipment = pc::PeekWord(pc::kBiosDataSegment, pc::kBdaEquipment);
    if ((equipment & 0x30) == 0x30) {
      display.defaultSegment = pc::kMonoVideoSegment;
      display.noRetraceWait = true;
    } else {
      display.defaultSegment = pc::kColourVideoSegment;
      // An EGA or better answers the EGA information call by changing BL.
      pc::Registers regs;
      regs.ax = 0x1200;
      regs.bx = 0x0010;
      pc::Int(0x10, regs);
      display.noRetraceWait = regs.bl() != 0x10;
    }
  }

  w->videoSegment = display.defaultSegment;
  w->statusPort = 0;
  if (w->videoSegment == pc::kMonoVideoSegment) {
    w->page = 0;  // a monochrome adapter has one page, whatever was asked
  } else if (!display.noRetraceWait) {
    w->statusPort = static_cast<uint16_t>(pc::PeekWord(pc::kBiosDataSegment, pc::kBdaCrtPort) + 6);
  }
  if (w->page > 3) return kWinBadPage;
  w->pageOffset = static_cast<uint16_t>(w->page * 4096);
  w->cursorRow = w->top;
  w->cursorColumn = w->left;
  MoveBiosCursor(*w);
  return kWinOk;
}

int16_t WinAnsiOn(int window) {
  FirstUse();
  WindowRecord* w = Lookup(window);
  if (!w) return kWinBadWindow;
  w->ansi = true;
  w->parser.state = kAnsiIdle;
  return kWinOk;
}

int16_t WinSetVideoSegment(int window, uint16_t segment) {
  FirstUse();
  WindowRecord* w = Lookup(window);
  if (!w) return kWinBadWindow;
  w->videoSegment = segment;
  display.defaultSegment = segment;
  display.segmentChosen = true;
  return kWinOk;
}

int16_t WinWrite(int window, const std::string& text, WinControls controls) {
  FirstUse();
  WindowRecord* w = Lookup(window);
  if (!w) return kWinBadWindow;
  if (!Defined(*w)) return kWinUndefined;
  if (text.empty()) return kWinOk;
  if (controls == WinControls::Show) {
    for (char c : text) StoreCharacter(*w, static_cast<uint8_t>(c));
    MoveBiosCursor(*w);
    return kWinOk;
  }
  for (size_t i = 0; i < text.size(); ++i) {
    const uint8_t c = static_cast<uint8_t>(text[i]);
    if (w->statusPort == 0 && w->cursorColumn < w->right && OnlyTakesCell(*w, c)) {
      i = StoreRun(*w, text, i) - 1;
      continue;
    }
    switch (c) {
      case 0x0D:
        w->cursorColumn = w->left;
        break;
      case 0x07:
        SoundBell();
        break;
      case 0x08:
        if (w->cursorColumn > w->left) --w->cursorColumn;
        break;
      case 0x09:
        Tab(*w);
        break;
      case 0x0A:
        LineFeed(*w);
        break;
      case 0x0C:
        ClearWindow(*w);
        break;
      default:
        if (w->ansi) {
          AnsiWrite(*w, c);
        } else {
          StoreCharacter(*w, c);
        }
    }
  }
  MoveBiosCursor(*w);
  return kWinOk;
}

int16_t WinGetCursor(int window, int& row, int& column) {
  FirstUse();
  WindowRecord* w = Lookup(window);
  if (!w) return kWinBadWindow;
  if (!Defined(*w)) return kWinUndefined;
  row = w->cursorRow + 1;
  column = w->cursorColumn + 1;
  return kWinOk;
}

int16_t WinSetCursor(int window, int row, int column) {
  FirstUse();
  WindowRecord* w = Lookup(window);
  if (!w) return kWinBadWindow;
  if (!Defined(*w)) return kWinUndefined;
  ClampedCursor(*w, row - 1, column - 1);
  return kWinOk;
}

int16_t WinClear(int window) {
  FirstUse();
  WindowRecord* w = Lookup(window);
  if (!w) return kWinBadWindow;
  if (!Defined(*w)) return kWinUndefined;
  ClearWindow(*w);
  return kWinOk;
}

int16_t WinSetAttribute(int window, uint8_t attribute) {
  FirstUse();
  WindowRecord* w = Lookup(window);
  if (!w) return kWinBadWindow;
  w->attribute = attribute;
  return kWinOk;
}

void WinReadCells(int window, std::string& cells) {
  cells.clear();
  WindowRecord* w = Lookup(window);
  if (!w || !Defined(*w)) return;
  const size_t rowBytes = size_t(w->right - w->left + 1) * 2;
  for (int row = w->top; row <= w->bottom; ++row) {
    const uint16_t offset = CellOffset(*w, row, w->left);
    const uint32_t linear = (uint32_t{w->videoSegment} << 4) + offset;
    if (offset + rowBytes <= 0x10000 && linear + rowBytes <= (1u << 20)) {
      cells.append(reinterpret_cast<const char*>(pc::MemoryAt(linear)), rowBytes);
      continue;
    }
    for (size_t i = 0; i < rowBytes; ++i)  // a row that wraps its segment
      cells.push_back(static_cast<char>(pc::Peek(w->videoSegment, uint16_t(offset + i))));
  }
}

bool WinCellsAre(int window, const std::string& cells) {
  WindowRecord* w = Lookup(window);
  if (!w || !Defined(*w)) return cells.empty();
  const size_t rowBytes = size_t(w->right - w->left + 1) * 2;
  if (cells.size() != rowBytes * size_t(w->bottom - w->top + 1)) return false;
  size_t at = 0;
  for (int row = w->top; row <= w->bottom; ++row, at += rowBytes) {
    const uint16_t offset = CellOffset(*w, row, w->left);
    const uint32_t linear = (uint32_t{w->videoSegment} << 4) + offset;
    if (offset + rowBytes <= 0x10000 && linear + rowBytes <= (1u << 20)) {
      if (std::memcmp(pc::MemoryAt(linear), cells.data() + at, rowBytes) != 0) return false;
      continue;
    }
    for (size_t i = 0; i < rowBytes; ++i)  // a row that wraps its segment
      if (pc::Peek(w->videoSegment, uint16_t(offset + i)) != uint8_t(cells[at + i])) return false;
  }
  return true;
}

void WinSetBellMode(uint8_t mode) {
  display.bellMode = mode;
}

uint8_t ColorAttribute(int fg, int bg) {
  if (fg > 15) {
    fg -= 16;
    bg += 8;
  }
  return static_cast<uint8_t>(fg + 16 * bg);
}

}  // namespace door
