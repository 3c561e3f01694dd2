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

// Draws what changed on the sysop's terminal (nothing without one). Idle()
// calls it; a draw follows the previous one no sooner than
// kDisplayIntervalNanos, and a change held back for that asks the machine to
// wake in time to draw it.
void DisplayFlush();
// The same from the busy path (video services, keyboard checks): draws only
// when the interval since the last draw has passed.
void DisplayFlushIfDue();
constexpr uint64_t kDisplayIntervalNanos = 8'000'000;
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
// A text: ASCII, control characters included, passes unchanged; 80h-FFh
// become their glyphs. For text sent to a terminal.
std::string Cp437ToUtf8(const std::string& bytes);
// The glyph of any code as the screen draws it (00h a blank, 01h a smiley).
std::string Cp437CharToUtf8(uint8_t c);
char32_t Cp437Glyph(uint8_t c);
// Back from UTF-8: ASCII unchanged, the glyphs of 80h-FFh to their codes;
// anything else, and every byte of a malformed sequence, becomes '?'.
std::string Utf8ToCp437(const std::string& text);
// The code of a glyph: ASCII as itself, 80h-FFh by the table; -1 for none.
int Cp437FromCodePoint(char32_t cp);
// One UTF-8 sequence at `at`: its length (code point in `cp`), 0 when the
// text ends inside it, -1 when it is malformed.
int DecodeUtf8(const std::string& text, size_t at, char32_t& cp);

}  // namespace pc
