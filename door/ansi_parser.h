// The ANSI escape sequences a window reads, one character at a time: the
// parser says what each character is, and the window acts on it (as mosh
// keeps its parser apart from its screen).
#pragma once
#include <cstdint>

namespace door {

constexpr int kAnsiParameters = 10;

enum AnsiState : uint8_t { kAnsiIdle = 0, kAnsiEscape = 1, kAnsiSequence = 2 };

struct AnsiParser {
  uint8_t state = kAnsiIdle;
  uint16_t parameters[kAnsiParameters] = {};
  uint8_t index = 0;  // the parameter being read
};

enum class AnsiAction : uint8_t {
  Consumed,  // part of a sequence: nothing to show
  Print,     // a character to show
  Final,     // the final character of a control sequence: act on the parameters
};

// Reads one character.
AnsiAction AnsiStep(AnsiParser& parser, uint8_t c);

// The PC attribute after a "Select Graphic Rendition" (ESC [ ... m) with the
// parser's parameters, from `attribute`.
uint8_t AnsiRendition(const AnsiParser& parser, uint8_t attribute);

}  // namespace door
