// Code page 437 to UTF-8 and back.
#include <gtest/gtest.h>

#include <set>

#include "pc/display.h"

namespace pc {
namespace {

TEST(Cp437, EveryGlyphIsItsOwnAndHighCodesComeBack) {
  std::set<char32_t> seen;
  for (int c = 1; c < 256; ++c) {
    EXPECT_TRUE(seen.insert(Cp437Glyph(static_cast<uint8_t>(c))).second) << "duplicate at " << c;
    if (c >= 0x80) {
      std::string glyph = Cp437CharToUtf8(static_cast<uint8_t>(c));
      EXPECT_EQ(Utf8ToCp437(glyph), std::string(1, static_cast<char>(c))) << c;
    }
  }
  EXPECT_EQ(Cp437CharToUtf8(0x00), " ");  // drawn as a blank
}

TEST(Cp437, GlyphsOfBoxesAndSigns) {
  struct Case {
    uint8_t code;
    const char* utf8;
  } cases[] = {
      {0xC9, "╔"}, {0xCD, "═"}, {0xBB, "╗"}, {0xBA, "║"}, {0xC8, "╚"},      {0xBC, "╝"},
      {0xC7, "╟"}, {0xC4, "─"}, {0xB6, "╢"}, {0xCC, "╠"}, {0xB9, "╣"},      {0xB4, "┤"},
      {0xC3, "├"}, {0xB0, "░"}, {0xDB, "█"}, {0x9C, "£"}, {0xE1, "ß"},      {0xFE, "■"},
      {0x01, "☺"}, {0x10, "►"}, {0x7F, "⌂"}, {0x41, "A"}, {0xFF, "\u00A0"},
  };
  for (const Case& c : cases) EXPECT_EQ(Cp437CharToUtf8(c.code), c.utf8) << int(c.code);
}

TEST(Cp437, TextKeepsControlsAndTranslatesTheRest) {
  EXPECT_EQ(Cp437ToUtf8("\x1b[1mA\r\n\x07\xc9\xcd\xbb"), "\x1b[1mA\r\n\x07╔═╗");
  struct Case {
    std::string utf8, cp437;
  } back[] = {
      {"plain\r\n", "plain\r\n"},
      {"Caf\xc3\xa9", "Caf\x82"},
      {"\xe2\x82\xac"
       "5",
       "?5"},                 // no CP437 glyph
      {"\xc3(", "?("},        // broken sequence
      {"\xe2\x95", "??"},     // cut off at the end
      {"\xc0\xaf", "??"},     // overlong form
      {"\xe2\x98\xba", "?"},  // a control's glyph stays out of the text
  };
  for (const Case& c : back) EXPECT_EQ(Utf8ToCp437(c.utf8), c.cp437) << c.utf8;
}

}  // namespace
}  // namespace pc
