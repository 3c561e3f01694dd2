// The display: frames rendered as terminal bytes, and the screen as text.
#include "pc/display.h"

#include <gtest/gtest.h>

#include <map>
#include <random>

#include "pc/bios.h"
#include "pc/machine.h"
#include "pc/memory.h"
#include "tests/test_machine.h"

namespace pc {
namespace {

// A small terminal that understands what RenderFrame sends: cursor
// position, colours, clear, cursor on/off, UTF-8 glyphs; no wrap at the
// right edge.
struct Terminal {
  Cell cells[kScreenRows][kScreenColumns];
  int row = 0, column = 0;
  // Light grey on black, the attribute that code 0 of an 'm' sequence also goes back to.
  uint8_t attribute = 0x07;
  bool cursorVisible = true;

  void Apply(const std::string& bytes) {
    // Built once by turning Cp437Glyph around, which loses nothing as long as codes 1 to 255 have
    // glyphs of their own. Code 0 is left out: it is drawn as a blank, so it could not be told
    // from a space.
    static const std::map<char32_t, uint8_t> codes = [] {
      std::map<char32_t, uint8_t> m;
      for (int c = 1; c < 256; ++c)
        m[Cp437Glyph(static_cast<uint8_t>(c))] = static_cast<uint8_t>(c);
      return m;
    }();
    size_t at = 0;
    while (at < bytes.size()) {
      if (bytes[at] == '\x1b') {
        // A failing ASSERT returns from the function it stands in, so Apply and Control have to
        // return void.
        ASSERT_EQ(bytes[at + 1], '[');
        size_t end = at + 2;
        while (!(bytes[end] >= 0x40 && bytes[end] <= 0x7E)) ++end;
        Control(bytes.substr(at + 2, end - at - 2), bytes[end]);
        at = end + 1;
        continue;
      }
      char32_t cp;
      int length = DecodeUtf8(bytes, at, cp);
      ASSERT_GT(length, 0);
      ASSERT_TRUE(codes.count(cp)) << "not a glyph: " << int(cp);
      cells[row][column] = Cell{codes.at(cp), attribute};
      // In the last column the cursor stays put, so a renderer that counted on wrapping would
      // overwrite that cell and fail the comparison.
      if (column < kScreenColumns - 1) ++column;
      at += static_cast<size_t>(length);
    }
  }

  // Reads "0;93;44" as {0, 93, 44}. Characters other than digits and semicolons are passed over,
  // so "?25" gives {25}, and an empty string gives an empty list, which sends 'H' to the top left.
  void Control(const std::string& parameters, char final) {
    std::vector<int> p;
    int n = 0;
    bool any = false;
    for (char c : parameters) {
      if (c == ';') {
        p.push_back(n);
        n = 0;
        any = false;
      } else if (c >= '0' && c <= '9') {
        n = n * 10 + (c - '0');
        any = true;
      }
    }
    // The last number has no semicolon behind it and is added here. "5;" becomes {5, 0}, while no
    // parameters at all stay an empty list.
    if (any || !p.empty()) p.push_back(n);
    // The terminal counts red as 1 and blue as 4, the PC the other way round: terminal colour 3,
    // red and green, is PC colour 6, and terminal colour 4 is PC colour 1.
    static const uint8_t pcColour[8] = {0, 4, 2, 6, 1, 5, 3, 7};
    switch (final) {
      case 'H':
        row = p.size() > 0 ? p[0] - 1 : 0;
        column = p.size() > 1 ? p[1] - 1 : 0;
        break;
      case 'J':
        for (auto& r : cells)
          for (Cell& c : r) c = Cell{' ', 0x07};
        break;
      case 'm':
        for (int v : p) {
          // The codes apply in the order sent, so the reset has to come first: "0;93;44" goes from
          // 0x07 to 0x0E and then to 0x1E.
          if (v == 0) attribute = 0x07;
          if (v >= 30 && v <= 37) attribute = (attribute & 0xF0) | pcColour[v - 30];
          if (v >= 90 && v <= 97) attribute = (attribute & 0xF0) | 0x08 | pcColour[v - 90];
          // The mask 0x8F keeps the blink bit and the foreground; the background has only the
          // three bits between them.
          if (v >= 40 && v <= 47)
            attribute = static_cast<uint8_t>((attribute & 0x8F) | pcColour[v - 40] << 4);
          if (v == 5) attribute |= 0x80;
        }
        break;
      case 'h':
      case 'l':
        ASSERT_EQ(parameters, "?25");
        cursorVisible = final == 'h';
        break;
      default:
        FAIL() << "unexpected control " << final;
    }
  }
};

// Marked valid so that RenderFrame sends differences against it; a frame that is not valid makes
// it draw everything.
Frame BlankFrame() {
  Frame f;
  f.valid = true;
  return f;
}

TEST(RenderFrame, UnchangedFrameSendsNothing) {
  Frame f = BlankFrame();
  f.cells[3][4] = Cell{'x', 0x1E};
  EXPECT_EQ(RenderFrame(f, f), "");
}

TEST(RenderFrame, ChangedCellSendsOnlyItsBytes) {
  Frame before = BlankFrame(), after = before;
  // Terminal positions count from one, so row 2, column 5 is sent as "3;6". The second cell
  // follows directly in the same colour and needs neither a move nor a colour of its own.
  after.cells[2][5] = Cell{'A', 0x1E};
  after.cells[2][6] = Cell{'B', 0x1E};
  EXPECT_EQ(RenderFrame(before, after),
            "\x1b[?25l"                 // cursor off while drawing
            "\x1b[3;6H\x1b[0;93;44mAB"  // one move, one colour, both characters
            "\x1b[1;1H\x1b[?25h");      // cursor back and on
}

// Foregrounds 8 to 15 use the codes from 90 on, and bit 7 adds blink: 0xF1 is blink, background 7
// and foreground 1, sent as "0;34;47;5".
TEST(RenderFrame, AttributesAsColours) {
  struct Case {
    uint8_t attribute;
    const char* sgr;
  } cases[] = {
      {0x07, "0;37;40"}, {0x0C, "0;91;40"}, {0x1E, "0;93;44"},   {0x06, "0;33;40"},
      {0x4F, "0;97;41"}, {0x70, "0;30;47"}, {0x87, "0;37;40;5"}, {0xF1, "0;34;47;5"},
      {0x2A, "0;92;42"}, {0x3B, "0;96;46"}, {0x5D, "0;95;45"},
  };
  for (const Case& c : cases) {
    Frame before = BlankFrame(), after = before;
    after.cells[0][1] = Cell{'#', c.attribute};
    EXPECT_NE(RenderFrame(before, after).find(std::string("\x1b[") + c.sgr + "m#"),
              std::string::npos)
        << int(c.attribute);
  }
}

TEST(RenderFrame, BoxCharactersAsUtf8AndNulAsBlank) {
  Frame before = BlankFrame(), after = before;
  after.cells[0][0] = Cell{0xC9, 0x0E};
  after.cells[0][1] = Cell{0xCD, 0x0E};
  after.cells[0][2] = Cell{0xBB, 0x0E};
  after.cells[0][3] = Cell{0x00, 0x0E};
  EXPECT_NE(RenderFrame(before, after).find("\x1b[0;93;40m╔═╗ "), std::string::npos);
}

TEST(RenderFrame, CursorMovesAndHides) {
  Frame at = BlankFrame();
  Frame moved = at;
  moved.cursorRow = 4;
  moved.cursorColumn = 9;
  Frame hidden = moved;
  hidden.cursorVisible = false;
  EXPECT_EQ(RenderFrame(at, moved), "\x1b[5;10H\x1b[?25h");
  // Hiding sends no position, because nobody sees where a hidden cursor stands. The move is made
  // up for when the cursor is shown again.
  EXPECT_EQ(RenderFrame(moved, hidden), "\x1b[?25l");
  EXPECT_EQ(RenderFrame(hidden, moved), "\x1b[5;10H\x1b[?25h");
  Frame drawnHidden = hidden;
  drawnHidden.cells[0][0].character = 'z';
  EXPECT_EQ(RenderFrame(hidden, drawnHidden), "\x1b[?25l\x1b[1;1H\x1b[0;37;40mz");
}

// Whatever changes between two frames, a terminal that showed the first
// shows the second after the bytes.
TEST(RenderFrame, TurnsAnyFrameIntoAnyOther) {
  // A fixed seed gives the same frames on each run, so a failing round can be repeated.
  std::mt19937 random(7);
  // One terminal lives through all the rounds; what an earlier render left wrong on it still shows
  // in a later comparison.
  Terminal terminal;
  Frame shown;  // not valid: the first render draws everything
  for (int round = 0; round < 300; ++round) {
    Frame next = shown.valid ? shown : BlankFrame();
    // Round 0 and every third one after it make 2000 random writes, as many as the screen has
    // cells; the others make 0 to 39, so small updates and empty ones are covered too.
    int changes = round % 3 == 0 ? 2000 : static_cast<int>(random() % 40);
    for (int i = 0; i < changes; ++i) {
      int r = static_cast<int>(random() % kScreenRows),
          c = static_cast<int>(random() % kScreenColumns);
      if (random() % 4 == 0) c = kScreenColumns - 1 - static_cast<int>(random() % 2);  // edges
      // Character 0 is kept out: the terminal would read its blank back as 0x20 and the cells
      // would differ.
      next.cells[r][c] =
          Cell{static_cast<uint8_t>(1 + random() % 255), static_cast<uint8_t>(random() % 256)};
    }
    next.cursorRow = static_cast<int>(random() % kScreenRows);
    next.cursorColumn = static_cast<int>(random() % kScreenColumns);
    next.cursorVisible = random() % 5 != 0;
    next.valid = true;
    terminal.Apply(RenderFrame(shown, next));
    for (int r = 0; r < kScreenRows; ++r)
      for (int c = 0; c < kScreenColumns; ++c)
        ASSERT_EQ(terminal.cells[r][c], next.cells[r][c])
            << "round " << round << " at " << r << "," << c;
    ASSERT_EQ(terminal.cursorVisible, next.cursorVisible) << round;
    // A hidden cursor may stand anywhere, since the renderer leaves out its move.
    if (next.cursorVisible) {
      ASSERT_EQ(terminal.row, next.cursorRow) << round;
      ASSERT_EQ(terminal.column, next.cursorColumn) << round;
    }
    shown = next;
  }
}

class ScreenOnMachine : public testing::Test {
 protected:
  void Boot(bool mono) {
    Settings settings;
    settings.display = "none";
    settings.mono = mono;
    testsupport::BootTestMachine(settings);
  }
  // Each cell takes two bytes, the character and then its attribute: row 24, column 75 lies at (24
  // * 80 + 75) * 2 = 3990.
  void Put(uint16_t segment, int row, int column, const std::string& text, uint8_t attribute) {
    for (size_t i = 0; i < text.size(); ++i) {
      uint16_t offset =
          static_cast<uint16_t>((row * kScreenColumns + column + static_cast<int>(i)) * 2);
      Poke(segment, offset, static_cast<uint8_t>(text[i]));
      Poke(segment, offset + 1, attribute);
    }
  }
};

TEST_F(ScreenOnMachine, ScreenTextIsTwentyFiveTrimmedRows) {
  Boot(false);
  Put(kColourVideoSegment, 0, 1, "\xc9\xcd\xbb", 0x0E);
  // The length is given because the zero byte would otherwise end the string. On the screen that
  // byte reads as a blank, and the three spaces behind B are trimmed.
  Put(kColourVideoSegment, 1, 0, std::string("A\0B   ", 6), 0x07);
  Put(kColourVideoSegment, 24, 75, "end", 0x1F);
  // 0x100 paragraphs are 4096 bytes, which is past the 4000 bytes of the first page.
  Put(kColourVideoSegment + 0x100, 0, 0, "page one", 0x07);  // not shown
  std::string expected = " ╔═╗\nA B\n";
  for (int row = 2; row < 24; ++row) expected += "\n";
  expected += std::string(75, ' ') + "end\n";
  EXPECT_EQ(ScreenText(), expected);
  // A single row comes back raw: all 80 characters, with the zero byte kept and no blanks trimmed.
  EXPECT_EQ(ScreenRowText(1), std::string("A\0B", 3) + std::string(77, ' '));
}

TEST_F(ScreenOnMachine, FrameFollowsTheAdapterAndTheCursor) {
  struct Case {
    bool mono;
    uint16_t segment;
  } cases[] = {{false, kColourVideoSegment}, {true, kMonoVideoSegment}};
  for (const Case& c : cases) {
    Boot(c.mono);
    Put(c.segment, 3, 2, "on", 0x70);
    BiosSetCursor(0, 7, 8);
    Frame f = CaptureFrame();
    EXPECT_EQ(f.cells[3][2], (Cell{'o', 0x70})) << c.mono;
    EXPECT_EQ(f.cells[0][0], (Cell{' ', 0x07})) << c.mono;  // booted blank, light grey
    EXPECT_EQ(f.cursorRow, 7);
    EXPECT_EQ(f.cursorColumn, 8);
    EXPECT_TRUE(f.cursorVisible);
    BiosSetCursorShape(0x20, 0x07);
    EXPECT_FALSE(CaptureFrame().cursorVisible);
  }
}

}  // namespace
}  // namespace pc
