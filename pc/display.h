// The sysop's screen: video memory shown on a terminal.
//
// The screen model is the 80 x 25 cells (character, attribute) of the active
// video memory plus the hardware cursor. RenderFrame is a pure function from
// the last frame drawn to the new one; the display calls it at idle, or at
// most every few milliseconds while the program is busy.
#pragma once
#include <cstdint>
#include <string>

namespace pc {

constexpr int kScreenRows = 25;
constexpr int kScreenColumns = 80;

struct Cell {
  uint8_t character = ' ';
  uint8_t attribute = 0x07;
  bool operator==(const Cell&) const = default;
};

struct Frame {
  Cell cells[kScreenRows][kScreenColumns];
  int cursorRow = 0, cursorColumn = 0;  // 0-based
  bool cursorVisible = true;
  bool valid = false;  // false: nothing drawn yet (draw everything)
};

// The frame video memory shows now.
Frame CaptureFrame();

// Bytes that turn the terminal from `previous` into `next`: CP437 as UTF-8,
// attributes as colours (bright, blink), only the cells that changed.
std::string RenderFrame(const Frame& previous, const Frame& next);

// Draws what changed on the sysop's terminal now (nothing without one).
void DisplayFlush();
// Forgets what the terminal shows, so the next flush redraws all of it
// (after a shell gave the terminal back).
void DisplayInvalidate();
// An audible bell on the sysop's terminal (nothing with PC_DISPLAY=none).
void DisplayBell();
bool DisplayPresent();

// The 25 rows as UTF-8 text, trailing blanks removed (PC_SCREEN_DUMP).
std::string ScreenText();
std::string ScreenRowText(int row);  // 0-based, CP437 bytes, 80 characters

// Code page 437.
std::string Cp437ToUtf8(const std::string& bytes);
std::string Cp437CharToUtf8(uint8_t c);
std::string Utf8ToCp437(const std::string& text);  // unknown characters become '?'

}  // namespace pc
