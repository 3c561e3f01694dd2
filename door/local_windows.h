// The two local screen windows, writing straight into text-mode video
// memory, each with its own bounds, cursor and attribute and an ANSI
// parser of its own.
#pragma once
#include <cstdint>
#include <string>

#include "door/ansi_parser.h"
#include "pc/memory.h"

namespace door {

constexpr int kMainWindow = 1;    // rows 1-23
constexpr int kStatusWindow = 2;  // rows 24-25

// Result codes.
constexpr int16_t kWinOk = 0;
constexpr int16_t kWinBadWindow = -1;
constexpr int16_t kWinBadPage = -10;
constexpr int16_t kWinUndefined = -11;

constexpr uint8_t kUndefined = 0xFF;  // top row of a window never defined

// All positions are 0-based screen coordinates.
struct WindowRecord {
  uint8_t page = 0;
  uint8_t top = kUndefined, left = 0, bottom = 0, right = 0;
  uint8_t cursorRow = 0, cursorColumn = 0;
  uint16_t columnsPerRow = 80;
  uint16_t videoSegment = pc::kColourVideoSegment;
  uint16_t pageOffset = 0;
  uint16_t writeOffset = 0;
  uint16_t statusPort = 0;  // CGA status port to wait on, 0 when no waiting
  uint8_t attribute = 0x07;
  uint8_t wrapMode = 0;  // 0 break at the edge, 1 word wrap
  uint8_t tabWidth = 8;
  bool ansi = false;
  AnsiParser parser;
  uint8_t savedRow = 0, savedColumn = 0;
};

struct DisplaySettings {
  bool segmentChosen = false;
  uint16_t defaultSegment = pc::kColourVideoSegment;
  bool noRetraceWait = false;
  uint8_t bellMode = 1;
  bool initialised = false;  // the driver's first-use initialisation ran
};

// Both windows and the display settings.
struct LocalWindows {
  WindowRecord windows[2];
  DisplaySettings display;
};

// Positions are 1-based screen rows and columns.
int16_t WinDefine(int window, int page, int top, int left, int bottom, int right);
int16_t WinAnsiOn(int window);
int16_t WinSetVideoSegment(int window, uint16_t segment);
// How WinWrite takes the control characters and escape sequences in a
// text: acted on (line ends, bell, tab, form feed, and ANSI sequences in an
// ANSI window), or each shown in its cell as its character, as a text from
// outside (a caller's name) is shown.
enum class WinControls { Act, Show };
int16_t WinWrite(int window, const std::string& text, WinControls controls = WinControls::Act);
int16_t WinGetCursor(int window, int& row, int& column);
int16_t WinSetCursor(int window, int row, int column);
int16_t WinClear(int window);
int16_t WinSetAttribute(int window, uint8_t attribute);
// Every cell of the window (character, attribute), row by row, into
// `cells`; empty for a window never defined.
void WinReadCells(int window, std::string& cells);
// True when the window's cells are `cells` (as WinReadCells gives them),
// compared in place.
bool WinCellsAre(int window, const std::string& cells);

// Bell mode: 0 BIOS beep, 1 two tones on the speaker (the door), FFh silent.
void WinSetBellMode(uint8_t mode);

// The attribute byte for a colour pair; a foreground of 16 or more blinks.
uint8_t ColorAttribute(int fg, int bg);

}  // namespace door
