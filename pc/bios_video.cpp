// The video BIOS (int 10h): text mode 3 (colour) or 7 (monochrome), the
// hardware cursor in the BIOS data area, scrolling, teletype output and the
// adapter check; plus the display status port a CGA program polls.
#include <cstring>

#include "pc/bios.h"
#include "pc/bits.h"
#include "pc/devices.h"
#include "pc/display.h"
#include "pc/idle.h"
#include "pc/interrupts.h"
#include "pc/machine.h"
#include "pc/memory.h"
#include "pc/ports.h"

namespace pc {

namespace {

constexpr uint16_t kEquipmentDisplayBits = 0x0030;  // bits 4-5
constexpr uint16_t kEquipmentColour80 = 0x0020;     // 10b: colour, 80 columns
constexpr uint16_t kEquipmentMono = 0x0030;         // 11b: monochrome
constexpr uint16_t kPageBytes = 0x1000;
constexpr uint16_t kBlankCell = 0x0720;  // blank in light grey on black

struct VideoState {
  bool mono = false;
  uint16_t segment = kColourVideoSegment;
  uint8_t statusToggle = 0;  // the retrace bits the status port shows next
};
VideoState video;

uint8_t Pages() {
  return video.mono ? 1 : 4;
}
uint8_t ActivePage() {
  return Peek(kBiosDataSegment, kBdaActivePage) % Pages();
}

uint16_t CellOffset(uint8_t page, int row, int column) {
  return static_cast<uint16_t>(page % Pages() * kPageBytes + (row * kScreenColumns + column) * 2);
}
uint16_t ReadCell(uint8_t page, int row, int column) {
  return PeekWord(video.segment, CellOffset(page, row, column));
}
void WriteCell(uint8_t page, int row, int column, uint16_t cell) {
  PokeWord(video.segment, CellOffset(page, row, column), cell);
}

// The page's word in the cursor positions of the BIOS data area.
uint16_t CursorPosOffset(uint8_t page) {
  return static_cast<uint16_t>(kBdaCursorPos + (page & 7) * 2);
}
void GetCursor(uint8_t page, int& row, int& column) {
  uint16_t position = PeekWord(kBiosDataSegment, CursorPosOffset(page));
  row = position >> 8;
  column = position & 0xFF;
}
void SetCursor(uint8_t page, int row, int column) {
  PokeWord(kBiosDataSegment, CursorPosOffset(page), static_cast<uint16_t>(row << 8 | column));
}

// A rectangle of one page, moved as whole spans of video memory: the door
// scrolls its window on every line it prints.
struct ScrollArea {
  uint8_t page;
  int top, left, bottom, right;
  uint16_t blank;

  size_t Span() const { return size_t(right - left + 1) * 2; }
  uint8_t* Cells(int row) const {
    return MemoryAt(uint32_t(video.segment) * 16 + CellOffset(page, row, left));
  }
  void BlankRow(int row) const {
    uint8_t* cell = Cells(row);
    for (size_t i = 0; i < Span(); i += 2) {
      cell[i] = LowByte(blank);
      cell[i + 1] = HighByte(blank);
    }
  }
};

// Whole rows follow one another in memory: one move for all of them.
void ScrollWholeRows(const ScrollArea& area, bool up, int count) {
  const size_t moved = size_t(area.bottom - area.top + 1 - count) * area.Span();
  if (up) {
    std::memmove(area.Cells(area.top), area.Cells(area.top + count), moved);
    for (int row = area.bottom - count + 1; row <= area.bottom; ++row) area.BlankRow(row);
  } else {
    std::memmove(area.Cells(area.top + count), area.Cells(area.top), moved);
    for (int row = area.top; row < area.top + count; ++row) area.BlankRow(row);
  }
}

// Part rows: one move per row, in the order that is safe.
void ScrollPartRows(const ScrollArea& area, bool up, int count) {
  const int height = area.bottom - area.top + 1;
  for (int i = 0; i < height; ++i) {
    const int row = up ? area.top + i : area.bottom - i;
    const int from = up ? row + count : row - count;
    if (from >= area.top && from <= area.bottom) {
      std::memmove(area.Cells(row), area.Cells(from), area.Span());
    } else {
      area.BlankRow(row);
    }
  }
}

// Scrolls the rectangle by `lines` (up when positive); 0, or as many lines
// as it has, blanks it. Out-of-screen corners are clipped.
void Scroll(uint8_t page, int lines, uint8_t attribute, int top, int left, int bottom, int right) {
  if (bottom >= kScreenRows) bottom = kScreenRows - 1;
  if (right >= kScreenColumns) right = kScreenColumns - 1;
  if (top > bottom || left > right) return;
  const int height = bottom - top + 1;
  int count = lines < 0 ? -lines : lines;
  if (count == 0 || count >= height) count = height;
  const ScrollArea area{page,   top,   left,
                        bottom, right, static_cast<uint16_t>(attribute << 8 | ' ')};
  if (left == 0 && right == kScreenColumns - 1)
    ScrollWholeRows(area, lines >= 0, count);
  else
    ScrollPartRows(area, lines >= 0, count);
}

// Teletype: one character at the cursor of the active page, with the
// control characters a terminal knows; the screen scrolls at the bottom,
// the new line taking the attribute found at the cursor.
void Teletype(uint8_t character) {
  uint8_t page = ActivePage();
  int row, column;
  GetCursor(page, row, column);
  if (row >= kScreenRows) row = kScreenRows - 1;
  if (column >= kScreenColumns) column = kScreenColumns - 1;
  bool lineFeed = false;
  switch (character) {
    case 0x07:
      DisplayBell();
      return;
    case 0x08:
      if (column > 0) --column;
      break;
    case 0x0D:
      column = 0;
      break;
    case 0x0A:
      lineFeed = true;
      break;
    default: {
      uint16_t cell = ReadCell(page, row, column);
      WriteCell(page, row, column, static_cast<uint16_t>((cell & 0xFF00) | character));
      if (++column >= kScreenColumns) {
        column = 0;
        lineFeed = true;
      }
    }
  }
  if (lineFeed && ++row >= kScreenRows) {
    row = kScreenRows - 1;
    uint8_t attribute = HighByte(ReadCell(page, row, column));
    Scroll(page, 1, attribute, 0, 0, kScreenRows - 1, kScreenColumns - 1);
  }
  SetCursor(page, row, column);
}

void WriteCharacters(uint8_t page, uint8_t character, uint8_t attribute, uint16_t count) {
  int row, column;
  GetCursor(page, row, column);
  int at = row * kScreenColumns + column;
  for (int i = 0; i < count && at + i < kScreenRows * kScreenColumns; ++i)
    WriteCell(page, (at + i) / kScreenColumns, (at + i) % kScreenColumns,
              static_cast<uint16_t>(attribute << 8 | character));
}

void VideoInterrupt(Registers& r) {
  bool changed = true;
  switch (r.ah()) {
    case 0x01:  // cursor shape: CH start line (bit 5 hides), CL end line
      PokeWord(kBiosDataSegment, kBdaCursorShape, r.cx);
      break;
    case 0x02:  // set cursor: BH page, DH row, DL column
      SetCursor(r.bh(), r.dh(), r.dl());
      break;
    case 0x03: {  // get cursor: DH, DL; CX the shape
      int row, column;
      GetCursor(r.bh(), row, column);
      r.setDh(static_cast<uint8_t>(row));
      r.setDl(static_cast<uint8_t>(column));
      r.cx = PeekWord(kBiosDataSegment, kBdaCursorShape);
      changed = false;
      break;
    }
    case 0x06:  // scroll up: AL lines, BH fill attribute, CH/CL to DH/DL
    case 0x07:  // scroll down
      Scroll(ActivePage(), r.ah() == 0x06 ? r.al() : -r.al(), r.bh(), r.ch(), r.cl(), r.dh(),
             r.dl());
      break;
    case 0x09:  // AL character, BL attribute, CX times, BH page
      WriteCharacters(r.bh(), r.al(), r.bl(), r.cx);
      break;
    case 0x0E:
      Teletype(r.al());
      break;
    case 0x0F:  // AL mode, AH columns, BH active page
      r.setAl(Peek(kBiosDataSegment, kBdaVideoMode));
      r.setAh(static_cast<uint8_t>(PeekWord(kBiosDataSegment, kBdaScreenWidth)));
      r.setBh(ActivePage());
      changed = false;
      break;
    case 0x12:
      if (r.bl() == 0x10) {  // EGA information: a VGA with 256 KiB
        r.setBh(video.mono ? 1 : 0);
        r.setBl(0x03);
        r.setCh(0x00);
        r.setCl(0x09);
      }
      changed = false;
      break;
    default:
      changed = false;
  }
  if (changed) NoteActivity();
  DisplayFlushIfDue();
}

// The CRT status register (3DAh colour, 3BAh mono): bit 0 display enable /
// horizontal retrace, bit 3 vertical retrace. It alternates on every read so
// that a program waiting for a retrace edge never waits long.
uint8_t ReadStatus(void*, uint16_t) {
  video.statusToggle ^= 0x09;
  return video.statusToggle;
}
void WriteStatus(void*, uint16_t, uint8_t) {}

}  // namespace

void VideoBiosReset() {
  video = VideoState{};
}

void VideoBiosBoot(const Settings& settings) {
  video.mono = settings.mono;
  video.segment = video.mono ? kMonoVideoSegment : kColourVideoSegment;

  uint16_t equipment = PeekWord(kBiosDataSegment, kBdaEquipment);
  equipment = static_cast<uint16_t>((equipment & ~kEquipmentDisplayBits) |
                                    (video.mono ? kEquipmentMono : kEquipmentColour80));
  PokeWord(kBiosDataSegment, kBdaEquipment, equipment);
  Poke(kBiosDataSegment, kBdaVideoMode, video.mono ? 7 : 3);
  PokeWord(kBiosDataSegment, kBdaScreenWidth, kScreenColumns);
  PokeWord(kBiosDataSegment, 0x4C, kPageBytes);  // regen buffer length
  PokeWord(kBiosDataSegment, 0x4E, 0);           // regen start
  for (int page = 0; page < 8; ++page) SetCursor(static_cast<uint8_t>(page), 0, 0);
  PokeWord(kBiosDataSegment, kBdaCursorShape, video.mono ? 0x0B0C : 0x0607);
  Poke(kBiosDataSegment, kBdaActivePage, 0);
  uint16_t crtPort = video.mono ? 0x3B4 : 0x3D4;
  PokeWord(kBiosDataSegment, kBdaCrtPort, crtPort);
  Poke(kBiosDataSegment, 0x84, kScreenRows - 1);  // rows on screen - 1 (EGA and later)
  PokeWord(kBiosDataSegment, 0x85, 16);           // character height

  // The adapter's memory blank: character, then attribute.
  auto blank = [](uint16_t segment, uint32_t bytes) {
    uint8_t* cells = MemoryAt(uint32_t{segment} << 4);
    for (uint32_t offset = 0; offset < bytes; offset += 2) {
      cells[offset] = kBlankCell & 0xFF;
      cells[offset + 1] = kBlankCell >> 8;
    }
  };
  // Only the adapter the equipment word reports: the other's memory is never
  // read, and blanking it would only hold a page of memory in every door.
  if (video.mono)
    blank(kMonoVideoSegment, kPageBytes);
  else
    blank(kColourVideoSegment, 4 * kPageBytes);

  MapPorts(static_cast<uint16_t>(crtPort + 6), 1, PortDevice{ReadStatus, WriteStatus, nullptr});
  SetVector(0x10, RegisterEntry(VideoInterrupt));
}

// --- Wrappers ------------------------------------------------------------------

void BiosSetCursor(uint8_t page, uint8_t row, uint8_t column) {
  Registers r;
  r.ax = 0x0200;
  r.setBh(page);
  r.setDh(row);
  r.setDl(column);
  Int(0x10, r);
}

void BiosGetCursor(uint8_t page, uint8_t& row, uint8_t& column) {
  Registers r;
  r.ax = 0x0300;
  r.setBh(page);
  Int(0x10, r);
  row = r.dh();
  column = r.dl();
}

void BiosSetCursorShape(uint8_t startLine, uint8_t endLine) {
  Registers r;
  r.ax = 0x0100;
  r.setCh(startLine);
  r.setCl(endLine);
  Int(0x10, r);
}

void BiosScrollUp(uint8_t lines, uint8_t attribute, uint8_t top, uint8_t left, uint8_t bottom,
                  uint8_t right) {
  Registers r;
  r.setAh(0x06);
  r.setAl(lines);
  r.setBh(attribute);
  r.setCh(top);
  r.setCl(left);
  r.setDh(bottom);
  r.setDl(right);
  Int(0x10, r);
}

void BiosTeletype(uint8_t character) {
  Registers r;
  r.ax = static_cast<uint16_t>(0x0E00 | character);
  Int(0x10, r);
}

uint8_t BiosVideoMode() {
  Registers r;
  r.ax = 0x0F00;
  Int(0x10, r);
  return r.al();
}

}  // namespace pc
