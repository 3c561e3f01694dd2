// The ANSI parser: ESC, "[", decimal parameters separated by ";" (at most
// ten; more run into the last), and a final character. An ESC without "["
// ends the sequence, and that character shows as it is.
#include "door/ansi_parser.h"

#include <algorithm>
#include <iterator>

namespace door {

namespace {

// ANSI colour numbers in PC order (red and blue change places).
constexpr uint8_t kAnsiToPc[8] = {0, 4, 2, 6, 1, 5, 3, 7};

// The attribute after one parameter, as an int for the bit arithmetic.
int Rendition(int p, int a) {
  if (p == 0) return 0x07;
  if (p == 1) return a | 0x08;
  if (p == 2) return a & ~0x08;
  if (p == 4) return (a & ~0x07) | 0x01;
  if (p == 5) return a | 0x80;
  if (p == 7) return (a & 0x88) | ((a & 0x07) << 4) | ((a >> 4) & 0x07);
  if (p == 8) return 0x00;
  if (p >= 30 && p <= 37) return (a & ~0x07) | kAnsiToPc[p - 30];
  if (p >= 40 && p <= 47) return (a & ~0x70) | (kAnsiToPc[p - 40] << 4);
  return a;
}

}  // namespace

AnsiAction AnsiStep(AnsiParser& parser, uint8_t c) {
  switch (parser.state) {
    case kAnsiIdle:
      if (c != 0x1B) return AnsiAction::Print;
      parser.state = kAnsiEscape;
      std::fill(std::begin(parser.parameters), std::end(parser.parameters), 0);
      parser.index = 0;
      return AnsiAction::Consumed;
    case kAnsiEscape:
      if (c == '[') {
        parser.state = kAnsiSequence;
        return AnsiAction::Consumed;
      }
      parser.state = kAnsiIdle;
      return AnsiAction::Print;
    default:
      break;
  }
  if (c == '=') return AnsiAction::Consumed;
  if (c >= '0' && c <= '9') {
    uint16_t& parameter = parser.parameters[parser.index];
    parameter = static_cast<uint16_t>(parameter * 10 + (c - '0'));
    return AnsiAction::Consumed;
  }
  if (c == ';') {
    if (parser.index < kAnsiParameters - 1) ++parser.index;
    return AnsiAction::Consumed;
  }
  parser.state = kAnsiIdle;
  return AnsiAction::Final;
}

uint8_t AnsiRendition(const AnsiParser& parser, uint8_t attribute) {
  for (int i = 0; i <= parser.index; ++i)
    attribute = static_cast<uint8_t>(Rendition(parser.parameters[i], attribute) & 0xFF);
  return attribute;
}

}  // namespace door
