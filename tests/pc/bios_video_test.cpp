// The video BIOS (int 10h) on video memory and the BIOS data area.
#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "pc/bios.h"
#include "pc/display.h"
#include "pc/interrupts.h"
#include "pc/machine.h"
#include "pc/memory.h"
#include "tests/test_machine.h"

namespace pc {
namespace {

class VideoBios : public testing::Test {
 protected:
  void SetUp() override { BootWith(false); }
  void BootWith(bool mono) {
    Settings settings;
    settings.display = "none";
    settings.mono = mono;
    testsupport::BootTestMachine(settings);
  }
  static Cell At(int row, int column, uint8_t page = 0) {
    uint16_t offset = static_cast<uint16_t>(page * 0x1000 + (row * 80 + column) * 2);
    return Cell{Peek(kColourVideoSegment, offset), Peek(kColourVideoSegment, offset + 1)};
  }
  static void Put(int row, int column, const std::string& text, uint8_t attribute = 0x07) {
    for (size_t i = 0; i < text.size(); ++i) {
      uint16_t offset = static_cast<uint16_t>((row * 80 + column + static_cast<int>(i)) * 2);
      Poke(kColourVideoSegment, offset, static_cast<uint8_t>(text[i]));
      Poke(kColourVideoSegment, offset + 1, attribute);
    }
  }
  static std::string Row(int row, int from, int count) {
    std::string text;
    for (int c = from; c < from + count; ++c) text += static_cast<char>(At(row, c).character);
    return text;
  }
  static void Type(const std::string& text) {
    for (char c : text) BiosTeletype(static_cast<uint8_t>(c));
  }
  static std::pair<int, int> Cursor() {
    uint8_t row, column;
    BiosGetCursor(0, row, column);
    return {row, column};
  }
  // An int 10h call with the registers given; the registers it returns.
  static Registers Video(uint16_t ax, uint16_t bx = 0, uint16_t cx = 0, uint16_t dx = 0) {
    Registers r;
    r.ax = ax;
    r.bx = bx;
    r.cx = cx;
    r.dx = dx;
    Int(0x10, r);
    return r;
  }
  // Every row marked with its own letter in its first columns.
  static void MarkRows() {
    for (int r = 0; r < 25; ++r) Put(r, 0, std::string(80, static_cast<char>('A' + r)));
  }
};

TEST_F(VideoBios, BootsAsColourOrMonochromeText) {
  struct Case {
    bool mono;
    uint16_t equipmentBits, crtPort;
    uint8_t mode;
  } cases[] = {{false, 0x20, 0x3D4, 3}, {true, 0x30, 0x3B4, 7}};
  for (const Case& c : cases) {
    BootWith(c.mono);
    EXPECT_EQ(PeekWord(kBiosDataSegment, kBdaEquipment) & 0x30, c.equipmentBits);
    EXPECT_EQ(PeekWord(kBiosDataSegment, kBdaCrtPort), c.crtPort);
    EXPECT_EQ(PeekWord(kBiosDataSegment, kBdaScreenWidth), 80);
    EXPECT_EQ(BiosVideoMode(), c.mode);
    EXPECT_NE(Video(0x1200, 0x0010).bl(), 0x10);  // an EGA or better answers
    uint16_t segment = c.mono ? kMonoVideoSegment : kColourVideoSegment;
    EXPECT_EQ(PeekWord(segment, 0), 0x0720);
    EXPECT_EQ(PeekWord(segment, 3998), 0x0720);
  }
}

TEST_F(VideoBios, CursorLivesInTheDataArea) {
  BiosSetCursor(0, 12, 40);
  EXPECT_EQ(PeekWord(kBiosDataSegment, kBdaCursorPos), 12 << 8 | 40);
  BiosSetCursor(1, 3, 4);  // another page's cursor is its own
  EXPECT_EQ(Cursor(), std::make_pair(12, 40));
  PokeWord(kBiosDataSegment, kBdaCursorPos, 5 << 8 | 6);
  EXPECT_EQ(Cursor(), std::make_pair(5, 6));
  BiosSetCursorShape(0x20, 0x07);
  EXPECT_EQ(PeekWord(kBiosDataSegment, kBdaCursorShape), 0x2007);
}

TEST_F(VideoBios, TeletypeWritesAndMovesLikeATerminal) {
  Put(0, 0, "    ", 0x1E);
  Type("AB\r\nC");
  EXPECT_EQ(At(0, 0), (Cell{'A', 0x1E}));  // the attribute found there stays
  EXPECT_EQ(At(0, 1), (Cell{'B', 0x1E}));
  EXPECT_EQ(At(1, 0).character, 'C');
  EXPECT_EQ(Cursor(), std::make_pair(1, 1));
  Type("\b\b\bD");  // backspace stops at the left edge and erases nothing
  EXPECT_EQ(Row(1, 0, 2), "D ");
  Type("\n");  // line feed keeps the column
  EXPECT_EQ(Cursor(), std::make_pair(2, 1));
  Type("\a");  // the bell neither writes nor moves
  EXPECT_EQ(Cursor(), std::make_pair(2, 1));
  EXPECT_EQ(At(2, 1).character, ' ');
}

TEST_F(VideoBios, TeletypeWrapsAndScrollsTheWholeScreen) {
  MarkRows();
  Put(24, 0, std::string(80, 'Y'), 0x4E);
  BiosSetCursor(0, 24, 78);
  Type("12");  // fills the last row: the screen moves up one line
  EXPECT_EQ(Cursor(), std::make_pair(24, 0));
  EXPECT_EQ(Row(0, 0, 3), "BBB");
  EXPECT_EQ(Row(23, 76, 4), "YY12");
  EXPECT_EQ(At(24, 0), (Cell{' ', 0x4E}));  // the new line takes the cursor's attribute
  EXPECT_EQ(At(24, 79), (Cell{' ', 0x4E}));
  Type("\n");
  EXPECT_EQ(Row(22, 78, 2), "12");
}

struct ScrollCase {
  const char* name;
  bool down;
  uint8_t lines, top, left, bottom, right;
  // The letters of rows 0-6 afterwards, in column 10 (inside) and 9.
  const char* inside;
  const char* outside;
};

const ScrollCase kScrollCases[] = {
    {"up one", false, 1, 2, 10, 5, 20, "ABDEF G", "ABCDEFG"},
    {"up two", false, 2, 2, 10, 5, 20, "ABEF  G", "ABCDEFG"},
    {"down one", true, 1, 2, 10, 5, 20, "AB CDEG", "ABCDEFG"},
    {"zero blanks", false, 0, 2, 10, 5, 20, "AB    G", "ABCDEFG"},
    {"more than its height blanks", true, 9, 2, 10, 5, 20, "AB    G", "ABCDEFG"},
    {"corners clipped to the screen", false, 1, 5, 10, 200, 200, "ABCDEGH", "ABCDEFG"},
};

class Scroll : public VideoBios, public testing::WithParamInterface<ScrollCase> {};

TEST_P(Scroll, MovesOnlyTheRectangle) {
  const ScrollCase& c = GetParam();
  MarkRows();
  if (c.down)  // 07h: AL lines, BH attribute, CH/CL to DH/DL
    Video(static_cast<uint16_t>(0x0700 | c.lines), 0x3000,
          static_cast<uint16_t>(c.top << 8 | c.left),
          static_cast<uint16_t>(c.bottom << 8 | c.right));
  else
    BiosScrollUp(c.lines, 0x30, c.top, c.left, c.bottom, c.right);
  std::string inside, outside;
  for (int r = 0; r < 7; ++r) {
    inside += static_cast<char>(At(r, 10).character);
    outside += static_cast<char>(At(r, 9).character);
  }
  EXPECT_EQ(inside, c.inside);
  EXPECT_EQ(outside, c.outside);
  for (int r = 0; r < 25; ++r) {
    if (At(r, 10).character == ' ') {
      EXPECT_EQ(At(r, 10).attribute, 0x30);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Rectangles, Scroll, testing::ValuesIn(kScrollCases), [](const auto& test) {
  std::string name;
  for (char ch : std::string(test.param.name))
    name += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
  return name;
});

TEST_F(VideoBios, WriteCharacterRepeatsWithoutMovingTheCursor) {
  BiosSetCursor(0, 3, 78);
  // 09h: AL character, BH page, BL attribute, CX times.
  Video(0x09CD, 0x000E, 4);  // runs on into the next row
  EXPECT_EQ(At(3, 78), (Cell{0xCD, 0x0E}));
  EXPECT_EQ(At(4, 1), (Cell{0xCD, 0x0E}));
  EXPECT_EQ(At(4, 2), (Cell{' ', 0x07}));
  EXPECT_EQ(Cursor(), std::make_pair(3, 78));
  BiosSetCursor(0, 24, 79);
  Video(0x0900 | 'x', 0x0007, 50);  // stops at the end of the page
  EXPECT_EQ(At(0, 0, 1).character, ' ');
}

// The services go through the vector, so a program can hook them.
int hookedCalls = 0;
FarPointer savedVideo;
void CountingVideoHook(Registers& r) {
  ++hookedCalls;
  CallFar(savedVideo, r);
}

TEST_F(VideoBios, ServicesCanBeHooked) {
  hookedCalls = 0;
  savedVideo = GetVector(0x10);
  SetVector(0x10, RegisterEntry(CountingVideoHook));
  BiosSetCursor(0, 1, 2);
  BiosTeletype('q');
  EXPECT_EQ(hookedCalls, 2);
  EXPECT_EQ(At(1, 2).character, 'q');
}

}  // namespace
}  // namespace pc
