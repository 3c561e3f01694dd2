// Local screen windows: result codes, control characters, wrap and scroll,
// clamping, the ANSI interpreter and ColorAttribute, checked in video memory.
#include "door/local_windows.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "door/door_state.h"
#include "pc/bios.h"
#include "pc/machine.h"
#include "pc/memory.h"
#include "pc/speaker.h"
#include "tests/test_machine.h"

using namespace door;

namespace {

// A std::string rather than a literal, so that ESC + "[2J" concatenates; two pointers to
// characters could not be added.
const std::string ESC = "\x1b";

// Screen positions are 1-based, as the window operations take them.
uint8_t CharAt(int row, int column, uint16_t segment = pc::kColourVideoSegment) {
  // A text cell takes two bytes, the character at the even offset and its attribute at the next
  // one, and a row takes 160. Row 2, column 1 is therefore at (80 + 0) * 2 = 160. Nothing checks
  // the range, and only page 0 of the segment is reached.
  return pc::Peek(segment, static_cast<uint16_t>(((row - 1) * 80 + column - 1) * 2));
}
uint8_t AttrAt(int row, int column) {
  return pc::Peek(pc::kColourVideoSegment,
                  static_cast<uint16_t>(((row - 1) * 80 + column - 1) * 2 + 1));
}
// Gives all 80 cells, trailing blanks included, so a shorter expected text has to go through
// Padded before it can compare equal.
std::string RowText(int row) {
  std::string text;
  for (int column = 1; column <= 80; ++column) text += static_cast<char>(CharAt(row, column));
  return text;
}
// The text must have at most 80 characters: with more, the unsigned 80 - size() wraps to a huge
// count and the string constructor throws.
std::string Padded(const std::string& text) {
  return text + std::string(80 - text.size(), ' ');
}

// Row and column as one pair, so that a single comparison checks both and a failure prints both.
std::pair<int, int> Cursor(int window) {
  int row = 0, column = 0;
  WinGetCursor(window, row, column);
  return {row, column};
}

// Splits the screen as the tests expect it: rows 1 to 23 for the main window and rows 24 and 25
// for the status window, both blank and both interpreting ANSI. Tests that loop over cases call
// SetUp again by hand, so that no case sees the text or cursor of the one before.
class Windows : public ::testing::Test {
 protected:
  void SetUp() override {
    testsupport::BootTestMachine();
    door::ResetState();
    // 0xFF is a silent mode, as BellModes checks; a test that wants the tones sets its own mode
    // after SetUp.
    WinSetBellMode(0xFF);
    ASSERT_EQ(WinDefine(kMainWindow, 0, 1, 1, 23, 80), kWinOk);
    ASSERT_EQ(WinDefine(kStatusWindow, 0, 24, 1, 25, 80), kWinOk);
    WinAnsiOn(kMainWindow);
    WinAnsiOn(kStatusWindow);
    // Clearing has to follow WinDefine, since an undefined window only answers kWinUndefined.
    WinClear(kMainWindow);
    WinClear(kStatusWindow);
  }
  void TearDown() override { door::ResetState(); }

  // Fills a row of the main window with a letter and puts the cursor there.
  void FillRow(int row, char letter) {
    // The letter written in column 80 carries the cursor on to the next row, and on row 23 it
    // would scroll the window, so a test that needs a certain position sets the cursor after this
    // call.
    WinSetCursor(kMainWindow, row, 1);
    WinWrite(kMainWindow, std::string(79, letter));
    WinSetCursor(kMainWindow, row, 80);
    WinWrite(kMainWindow, std::string(1, letter));
  }
};

// The low four bits of the foreground go into the low half of the attribute and the background
// into bits 4 to 6; a foreground of 16 or more also sets the blink bit 0x80. So 31 on 1 is 15 +
// 0x10 + 0x80 = 0x9F.
TEST(ColorAttribute, Table) {
  struct Case {
    int fg, bg;
    uint8_t attribute;
  } cases[] = {{12, 0, 0x0C}, {14, 3, 0x3E}, {23, 0, 0x87}, {7, 0, 0x07},
               {0, 7, 0x70},  {31, 1, 0x9F}, {16, 0, 0x80}, {15, 1, 0x1F}};
  for (const auto& c : cases)
    EXPECT_EQ(ColorAttribute(c.fg, c.bg), c.attribute) << c.fg << "/" << c.bg;
}

// Stands outside the fixture because it needs windows that are not yet defined.
TEST(WindowResults, BadWindowPageAndUndefined) {
  testsupport::BootTestMachine();
  door::ResetState();
  int row = 0, column = 0;
  // No window is defined at this point, yet the answer is kWinBadWindow and not kWinUndefined: the
  // window number is checked first.
  for (int bad : {0, 3, -1}) {
    EXPECT_EQ(WinDefine(bad, 0, 1, 1, 23, 80), kWinBadWindow);
    EXPECT_EQ(WinAnsiOn(bad), kWinBadWindow);
    EXPECT_EQ(WinSetVideoSegment(bad, 0xB800), kWinBadWindow);
    EXPECT_EQ(WinWrite(bad, "x"), kWinBadWindow);
    EXPECT_EQ(WinGetCursor(bad, row, column), kWinBadWindow);
    EXPECT_EQ(WinSetCursor(bad, 1, 1), kWinBadWindow);
    EXPECT_EQ(WinClear(bad), kWinBadWindow);
    EXPECT_EQ(WinSetAttribute(bad, 7), kWinBadWindow);
  }
  EXPECT_EQ(WinWrite(kMainWindow, "x"), kWinUndefined);
  EXPECT_EQ(WinClear(kMainWindow), kWinUndefined);
  EXPECT_EQ(WinSetCursor(kMainWindow, 1, 1), kWinUndefined);
  // Pages run from 0 to 3 on the colour adapter, and these two lie just outside. A refused
  // WinDefine does not stand in the way of the valid one that follows.
  EXPECT_EQ(WinDefine(kMainWindow, 4, 1, 1, 23, 80), kWinBadPage);
  EXPECT_EQ(WinDefine(kMainWindow, -1, 1, 1, 23, 80), kWinBadPage);
  EXPECT_EQ(WinDefine(kMainWindow, 0, 1, 1, 23, 80), kWinOk);
  EXPECT_EQ(WinWrite(kMainWindow, ""), kWinOk);
  EXPECT_EQ(WinWrite(kMainWindow, "x"), kWinOk);
  door::ResetState();
  EXPECT_EQ(WinWrite(kMainWindow, "x"), kWinUndefined) << "reset undefines the windows";
}

TEST_F(Windows, PlainTextGoesToVideoMemoryAndMovesTheBiosCursor) {
  WinSetAttribute(kMainWindow, 0x1E);
  WinSetCursor(kMainWindow, 3, 5);
  WinWrite(kMainWindow, "Hello");
  EXPECT_EQ(RowText(3).substr(4, 5), "Hello");
  EXPECT_EQ(AttrAt(3, 5), 0x1E);
  EXPECT_EQ(AttrAt(3, 9), 0x1E);
  EXPECT_EQ(Cursor(kMainWindow), std::make_pair(3, 10));
  uint8_t row = 0, column = 0;
  // The BIOS counts rows and columns from 0, so the window's 3, 10 is 2, 9 here.
  pc::BiosGetCursor(0, row, column);
  EXPECT_EQ(row, 2);
  EXPECT_EQ(column, 9);
}

// Tab stops are columns 1, 9, 17 and so on. Eight characters leave the cursor in column 9, already
// a stop, so the tab goes on to 17 and the X leaves the cursor in 18. After the form feed the C
// lands in the top left cell, which is why the cell that held B is blank and the cursor is in
// column 2.
TEST_F(Windows, ControlCharacters) {
  struct Case {
    const char* name;
    std::string text;
    int row, column;            // the cursor after the text
    int checkRow, checkColumn;  // a cell, and what it holds
    char expected;
  } cases[] = {
      {"line feed keeps the column", "AB\nC", 2, 4, 2, 3, 'C'},
      {"carriage return", "AB\rC", 1, 2, 1, 1, 'C'},
      {"backspace erases nothing", "AB\bC", 1, 3, 1, 2, 'C'},
      {"backspace at the left edge", "\b\bA", 1, 2, 1, 1, 'A'},
      {"tab from column 1", "\tX", 1, 10, 1, 9, 'X'},
      {"tab from column 4", "ABC\tX", 1, 10, 1, 9, 'X'},
      {"tab on a stop moves on", "12345678\tX", 1, 18, 1, 17, 'X'},
      {"bell stores nothing", "A\aB", 1, 3, 1, 2, 'B'},
      {"form feed clears the window", "AB\fC", 1, 2, 1, 2, ' '},
      {"other control codes are glyphs", "\x01\x0b\x06", 1, 4, 1, 2, '\x0b'},
  };
  for (const auto& c : cases) {
    SetUp();
    WinWrite(kMainWindow, c.text);
    EXPECT_EQ(Cursor(kMainWindow), std::make_pair(c.row, c.column)) << c.name;
    EXPECT_EQ(CharAt(c.checkRow, c.checkColumn), static_cast<uint8_t>(c.expected)) << c.name;
  }
}

TEST_F(Windows, BellModes) {
  struct Case {
    uint8_t mode;
    int speakerTurnsOn;
  } cases[] = {{1, 2}, {0xFF, 0}, {0, 0}};
  for (const auto& c : cases) {
    SetUp();
    // Has to come after SetUp, which sets the silent mode again.
    WinSetBellMode(c.mode);
    // The probe's count is compared with its value before the bell, so that earlier sounds do not
    // matter. Mode 1 turns the speaker on twice, once for each tone.
    const int before = testsupport::machineProbe.speakerOns;
    WinWrite(kMainWindow, "\a");
    EXPECT_EQ(testsupport::machineProbe.speakerOns - before, c.speakerTurnsOn) << int(c.mode);
    EXPECT_FALSE(pc::SpeakerOn()) << "the speaker is left as it was";
    if (c.mode == 1) {
      // The timer divides about 1.19 MHz by this number, so 0x2800, or 10240, gives roughly 117
      // Hz; a larger divisor means a lower tone.
      EXPECT_EQ(pc::SpeakerDivisor(), 0x2800) << "the lower tone last";
    }
  }
  EXPECT_EQ(Cursor(kMainWindow), std::make_pair(1, 1));
}

TEST_F(Windows, EscapeWithoutAnsiIsAGlyphOnPlainWindows) {
  // Undoes the fixture's WinAnsiOn; the window is then defined again without it, so the four bytes
  // of the sequence show as four glyphs.
  door::ResetState();
  WinDefine(kMainWindow, 0, 1, 1, 23, 80);
  WinWrite(kMainWindow, ESC + "[2J");
  EXPECT_EQ(RowText(1).substr(0, 4), ESC + "[2J");
}

TEST_F(Windows, TabPastTheRightEdgeStartsTheNextRow) {
  // The stop after column 75 would be column 81, which is past the edge.
  WinSetCursor(kMainWindow, 4, 75);
  WinWrite(kMainWindow, "\tX");
  EXPECT_EQ(CharAt(5, 1), 'X');
  EXPECT_EQ(Cursor(kMainWindow), std::make_pair(5, 2));
}

TEST_F(Windows, TextEndingAtColumn80StartsTheNextRow) {
  // The cursor moves to the next row as soon as column 80 is filled, without waiting for another
  // character.
  WinWrite(kMainWindow, std::string(80, 'x'));
  EXPECT_EQ(Cursor(kMainWindow), std::make_pair(2, 1));
  WinWrite(kMainWindow, "y");
  EXPECT_EQ(CharAt(2, 1), 'y');
}

TEST_F(Windows, BottomRowScrollsOnlyTheWindow) {
  WinWrite(kStatusWindow, "STATUS");
  WinWrite(kMainWindow, "TOP\r\nSECOND");
  WinSetCursor(kMainWindow, 23, 1);
  // The 80th x fills the bottom row and scrolls at once: TOP is lost, SECOND moves up to row 1,
  // the x row to 22, and row 23 is left blank with the cursor at its start.
  WinWrite(kMainWindow, std::string(80, 'x'));
  EXPECT_EQ(Cursor(kMainWindow), std::make_pair(23, 1));
  EXPECT_EQ(RowText(1), Padded("SECOND"));
  EXPECT_EQ(RowText(22), std::string(80, 'x'));
  EXPECT_EQ(RowText(23), Padded(""));
  EXPECT_EQ(RowText(24), Padded("STATUS"));

  WinWrite(kMainWindow, "z\n");  // a line feed on the bottom row scrolls too
  EXPECT_EQ(RowText(21), std::string(80, 'x'));
  EXPECT_EQ(RowText(22), Padded("z"));
  // The z moved the cursor to column 2, and the line feed keeps that column while the rows scroll.
  EXPECT_EQ(Cursor(kMainWindow), std::make_pair(23, 2));
  EXPECT_EQ(RowText(24), Padded("STATUS"));
}

TEST_F(Windows, WordWrapMovesThePartialWord) {
  WinSetAttribute(kMainWindow, 0x1F);
  // The blank is in column 77, w and x in 78 and 79. The y fills column 80 and triggers the wrap,
  // so wxy moves down and z follows it. The attribute changes between x and y, which shows that
  // the moved cells take their own attributes along, while the blanks left behind take the one now
  // in force.
  WinWrite(kMainWindow, ESC + "[=7h" + std::string(76, 'a') + " wx" + ESC + "[0myz");
  EXPECT_EQ(RowText(1), std::string(76, 'a') + "    ");
  EXPECT_EQ(RowText(2), Padded("wxyz"));
  EXPECT_EQ(AttrAt(1, 78), 0x07) << "old cells blanked in the window's attribute";
  EXPECT_EQ(AttrAt(2, 1), 0x1F) << "moved characters keep their attributes";
  EXPECT_EQ(AttrAt(2, 3), 0x07);
  EXPECT_EQ(Cursor(kMainWindow), std::make_pair(2, 5));
}

// The 76 letters and the blank leave room for wxy only. With word wrap on, the whole of wxyz would
// stand in row 2; with it off, just the z does. That difference tells the last two cases apart
// from a working wrap.
TEST_F(Windows, WordWrapCases) {
  struct Case {
    const char* name;
    std::string text;
    std::string row1, row2;
  } cases[] = {
      {"a row without a blank breaks at the edge", ESC + "[7h" + std::string(81, 'b'),
       std::string(80, 'b'), Padded("b")},
      {"a blank at the edge just starts the next row", ESC + "[7h" + std::string(79, 'c') + " d",
       std::string(79, 'c') + " ", Padded("d")},
      {"the l sequence turns word wrap off",
       ESC + "[7h" + ESC + "[l" + std::string(76, 'a') + " wxyz", std::string(76, 'a') + " wxy",
       Padded("z")},
      {"h with another parameter leaves it off", ESC + "[4h" + std::string(76, 'a') + " wxyz",
       std::string(76, 'a') + " wxy", Padded("z")},
  };
  for (const auto& c : cases) {
    SetUp();
    WinWrite(kMainWindow, c.text);
    EXPECT_EQ(RowText(1), c.row1) << c.name;
    EXPECT_EQ(RowText(2), c.row2) << c.name;
  }
}

TEST_F(Windows, WordWrapOnTheBottomRowScrollsFirst) {
  WinWrite(kStatusWindow, "STATUS");
  WinSetCursor(kMainWindow, 23, 1);
  // Here the r of world fills column 80. The scroll carries the long line to row 22, and wor is
  // then taken from there to the new bottom row, where ld completes it. The four blanks at the end
  // of row 22 are the old separator and the three moved cells.
  WinWrite(kMainWindow, ESC + "[7h" + std::string(70, 'a') + " hello world");
  EXPECT_EQ(RowText(22), std::string(70, 'a') + " hello    ");
  EXPECT_EQ(RowText(23), Padded("world"));
  EXPECT_EQ(RowText(24), Padded("STATUS"));
}

// Coordinates are those of the screen, not relative to the window, so 1, 1 in the status window
// becomes 24, 1. Row and column are clamped separately: -5, 24 changes only the row.
TEST_F(Windows, SetCursorIsClampedToTheWindow) {
  struct Case {
    int window, row, column, wantRow, wantColumn;
  } cases[] = {
      {kMainWindow, 0, 0, 1, 1},    {kMainWindow, 30, 100, 23, 80},  {kMainWindow, 12, 40, 12, 40},
      {kStatusWindow, 1, 1, 24, 1}, {kStatusWindow, 99, 81, 25, 80}, {kMainWindow, -5, 24, 1, 24},
  };
  for (const auto& c : cases) {
    WinSetCursor(c.window, c.row, c.column);
    EXPECT_EQ(Cursor(c.window), std::make_pair(c.wantRow, c.wantColumn))
        << c.row << "," << c.column;
  }
}

TEST_F(Windows, ClearFillsOnlyTheWindowWithItsAttribute) {
  WinWrite(kStatusWindow, "STATUS");
  WinWrite(kMainWindow, "text");
  WinSetAttribute(kMainWindow, 0x1F);
  WinClear(kMainWindow);
  EXPECT_EQ(RowText(1), Padded(""));
  EXPECT_EQ(AttrAt(1, 1), 0x1F);
  EXPECT_EQ(AttrAt(23, 80), 0x1F);
  EXPECT_EQ(AttrAt(24, 1), 0x07);
  EXPECT_EQ(RowText(24), Padded("STATUS"));
  EXPECT_EQ(Cursor(kMainWindow), std::make_pair(1, 1));
}

TEST_F(Windows, AnsiClearsTheWindowOnlyWithParameter2) {
  WinWrite(kStatusWindow, "STATUS");
  WinWrite(kMainWindow, "old" + ESC + "[2J");
  EXPECT_EQ(RowText(1), Padded(""));
  EXPECT_EQ(RowText(24), Padded("STATUS"));
  EXPECT_EQ(Cursor(kMainWindow), std::make_pair(1, 1));
  // With no parameter or with 1, J counts as an unknown final character: nothing is cleared and
  // each J is shown.
  WinWrite(kMainWindow, ESC + "[J" + ESC + "[1J");
  EXPECT_EQ(RowText(1), Padded("JJ"));
}

// A missing or zero parameter counts as 1, and positions are screen positions clamped to the
// window, as with WinSetCursor.
TEST_F(Windows, AnsiCursorPositioning) {
  struct Case {
    int window;
    std::string sequence;
    int row, column;
  } cases[] = {
      {kMainWindow, "[10;5H", 10, 5},   {kMainWindow, "[5;7f", 5, 7},
      {kMainWindow, "[H", 1, 1},        {kMainWindow, "[0;0H", 1, 1},
      {kMainWindow, "[99;99H", 23, 80}, {kMainWindow, "[7H", 7, 1},
      {kStatusWindow, "[1;1H", 24, 1},  {kStatusWindow, "[25;10H", 25, 10},
  };
  for (const auto& c : cases) {
    WinWrite(c.window, ESC + c.sequence);
    EXPECT_EQ(Cursor(c.window), std::make_pair(c.row, c.column)) << c.sequence;
  }
  // The BIOS cursor follows the window written last, here the status window at 25, 10, counted
  // from 0.
  uint8_t row = 0, column = 0;
  pc::BiosGetCursor(0, row, column);
  EXPECT_EQ(row, 24);
  EXPECT_EQ(column, 9);
}

// A missing or zero count moves by one, and moves stop at the window's edge. In 2;5 the last
// parameter counts, so row 10 becomes row 5.
TEST_F(Windows, AnsiCursorMovesCountAndClamp) {
  struct Case {
    std::string sequence;
    int row, column;  // from row 10, column 10
  } cases[] = {
      {"[3A", 7, 10},  {"[A", 9, 10},    {"[0A", 9, 10},   {"[20A", 1, 10},
      {"[3B", 13, 10}, {"[99B", 23, 10}, {"[5C", 10, 15},  {"[99C", 10, 80},
      {"[4D", 10, 6},  {"[99D", 10, 1},  {"[2;5A", 5, 10},  // the count is the parameter being read
  };
  for (const auto& c : cases) {
    WinSetCursor(kMainWindow, 10, 10);
    WinWrite(kMainWindow, ESC + c.sequence);
    EXPECT_EQ(Cursor(kMainWindow), std::make_pair(c.row, c.column)) << c.sequence;
  }
}

TEST_F(Windows, AnsiSaveAndRestoreCursor) {
  WinSetCursor(kMainWindow, 5, 6);
  // X is written at the far position and Y after the restore, so each letter marks where the
  // cursor was at that moment.
  WinWrite(kMainWindow, ESC + "[s" + ESC + "[20;70H" + "X" + ESC + "[uY");
  EXPECT_EQ(CharAt(20, 70), 'X');
  EXPECT_EQ(CharAt(5, 6), 'Y');
}

TEST_F(Windows, AnsiEraseToEndOfLineKeepsTheCursor) {
  // Filled before the attribute changes, so the kept cells still have 0x07 and differ from the
  // erased ones. The erasing includes the cursor's own cell: nine letters stay and 71 blanks
  // follow.
  FillRow(4, 'x');
  WinSetAttribute(kMainWindow, 0x1F);
  WinSetCursor(kMainWindow, 4, 10);
  WinWrite(kMainWindow, ESC + "[K");
  EXPECT_EQ(RowText(4), std::string(9, 'x') + std::string(71, ' '));
  EXPECT_EQ(AttrAt(4, 10), 0x1F);
  EXPECT_EQ(AttrAt(4, 9), 0x07);
  EXPECT_EQ(Cursor(kMainWindow), std::make_pair(4, 10));
}

// Colour numbers are translated, since ANSI counts red as 1 and blue as 4 and the adapter the
// other way round: 31 gives 4, 34 gives 1. A colour changes only its own three bits, so 0x8F with
// 32 keeps blink and brightness and gives 0x8A. Reverse swaps the two colours but leaves the
// bright bit in place: 0x1E has foreground 6 and background 1, which gives 0x69.
TEST_F(Windows, AnsiGraphicRendition) {
  struct Case {
    uint8_t before;
    std::string parameters;
    uint8_t after;
  } cases[] = {
      {0x1E, "0", 0x07},
      {0x1E, "", 0x07},
      {0x07, "1", 0x0F},
      {0x0F, "2", 0x07},
      {0x70, "4", 0x71},
      {0x07, "5", 0x87},
      {0x1E, "7", 0x69},
      {0x07, "8", 0x00},
      {0x07, "31", 0x04},
      {0x07, "34", 0x01},
      {0x07, "33", 0x06},
      {0x07, "41", 0x47},
      {0x07, "44", 0x17},
      {0x8F, "32", 0x8A},
      {0x8F, "46", 0xBF},
      {0x1E, "99", 0x1E},
      {0x00, "1;33", 0x0E},
      {0x07, "1;31;44", 0x1C},
      {0x07, "0;30;47", 0x70},
      // Only ten parameters: the digits of an eleventh run on into the tenth.
      {0x07, "0;0;0;0;0;0;0;0;0;1;5", 0x07},
  };
  // In the eleven-parameter case the tenth becomes 15, which changes nothing, so the result stays
  // 0x07; taken as 1 and then 5 it would be 0x8F.
  for (const auto& c : cases) {
    WinSetAttribute(kMainWindow, c.before);
    WinSetCursor(kMainWindow, 1, 1);
    // The A after the final m takes the new attribute, and its place in column 1 shows that no
    // part of the sequence was printed.
    WinWrite(kMainWindow, ESC + "[" + c.parameters + "mA");
    EXPECT_EQ(AttrAt(1, 1), c.after) << c.parameters;
    EXPECT_EQ(CharAt(1, 1), 'A') << c.parameters;
  }
}

TEST_F(Windows, AnsiSequenceSplitOverWrites) {
  WinWrite(kMainWindow, ESC);
  // The window keeps the unfinished sequence between writes, even inside a number: this 3 and the
  // next write's 3 make 33.
  WinWrite(kMainWindow, "[1;3");
  WinWrite(kMainWindow, "3mA");
  WinSetCursor(kMainWindow, 2, 1);
  WinWrite(kMainWindow, "\x1b[1;33mA");
  EXPECT_EQ(CharAt(1, 1), 'A');
  EXPECT_EQ(AttrAt(1, 1), 0x0E);
  EXPECT_EQ(AttrAt(2, 1), 0x0E);
  EXPECT_EQ(Cursor(kMainWindow), std::make_pair(2, 2));
}

// A character that cannot continue or finish the sequence ends it and is shown itself, and what
// follows is plain text. That is why the inner ESC appears as a glyph and its [1m does not set any
// colour.
TEST_F(Windows, AnsiSequencesNotHandledShowTheirCharacters) {
  struct Case {
    std::string text;
    std::string shown;
  } cases[] = {
      {ESC + "X", "X"},                           // not a control sequence: the ESC is lost
      {ESC + "[5Z", "Z"},                         // unknown final character
      {ESC + "[?25h", "?25h"},                    // '?' ends the sequence as an unknown final
      {ESC + "[3" + ESC + "[1mB", ESC + "[1mB"},  // an ESC inside a sequence is a character
  };
  for (const auto& c : cases) {
    SetUp();
    WinWrite(kMainWindow, c.text);
    EXPECT_EQ(RowText(1), Padded(c.shown)) << c.shown;
  }
}

TEST_F(Windows, ControlCharactersInsideASequenceActAtOnce) {
  // The carriage return moves the cursor to column 1 but leaves the sequence open with its
  // parameter 1, so ;33m still completes it and C overwrites A.
  WinWrite(kMainWindow, "AB" + ESC + "[1\r;33mC");
  EXPECT_EQ(CharAt(1, 1), 'C');
  EXPECT_EQ(AttrAt(1, 1), 0x0E);
}

TEST(WindowDisplay, MonochromeAdapterUsesSegmentB000) {
  pc::Settings settings;
  settings.display = "none";
  settings.mono = true;
  testsupport::BootTestMachine(settings);
  door::ResetState();
  // Both rounds write to the start of the segment. N in column 2 also shows that WinDefine puts
  // the cursor back at the top left; otherwise the second round would continue after the first M.
  for (int page : {2, 4}) {  // forced to 0, so even a page past 3 is accepted
    ASSERT_EQ(WinDefine(kMainWindow, page, 1, 1, 23, 80), kWinOk) << page;
    WinWrite(kMainWindow, page == 2 ? "M" : "MN");
  }
  EXPECT_EQ(CharAt(1, 1, pc::kMonoVideoSegment), 'M');
  EXPECT_EQ(CharAt(1, 2, pc::kMonoVideoSegment), 'N');
  door::ResetState();
}

TEST(WindowDisplay, PagesAndVideoSegments) {
  testsupport::BootTestMachine();
  door::ResetState();
  WinDefine(kMainWindow, 1, 1, 1, 23, 80);
  WinWrite(kMainWindow, "P");
  // A page of 80 by 25 cells needs 4000 bytes, but pages start 4096 bytes apart, so this is the
  // first cell of page 1. Page 0, which CharAt reads, must stay untouched.
  EXPECT_EQ(pc::Peek(pc::kColourVideoSegment, 4096), 'P');
  EXPECT_NE(CharAt(1, 1), 'P');

  WinSetVideoSegment(kMainWindow, 0x9000);
  WinWrite(kMainWindow, "Q");
  // The new segment changes neither page nor cursor: Q goes to the second cell of page 1, after
  // the P written in the old segment.
  EXPECT_EQ(pc::Peek(0x9000, 4096 + 2), 'Q');
  WinDefine(kStatusWindow, 0, 24, 1, 25, 80);  // later windows use it too
  WinWrite(kStatusWindow, "S");
  // Row 24 starts after 23 rows of 160 bytes, and this window is on page 0, so no page offset is
  // added.
  EXPECT_EQ(pc::Peek(0x9000, 23 * 160), 'S');
  // Without the fixture there is no TearDown, so the test resets the door's state itself.
  door::ResetState();
}

}  // namespace
