// Text output on the editor's screen: rows that fill up, the window's
// bottom row, and the cursor.
#include "editor/screen_text.h"

#include "editor_test_support.h"
#include "pc/bios.h"

using namespace editor;

namespace {

// Writes through the editor's text calls, then reads cells, attributes and cursor back to check
// the result. Rows and columns count from 1, and colour, window and position carry over between
// calls.
class ScreenText : public EditorTest {};

TEST_F(ScreenText, AFullRowContinuesOnTheNextOnlyWhenMoreIsWritten) {
  EditorColor(7, 0);
  EditorClearScreen();
  EditorPrintAt(24, 1, "above");
  EditorPrintAt(25, 75, "123456");  // the last cell of the screen is written...
  EXPECT_EQ(Cells(25, 75, 80), "123456");
  EXPECT_EQ(Cells(24, 1, 5), "above") << "...without scrolling";
  // Columns 78 to 80 take "abc", and "de" goes on in row 4, which leaves the cursor at column 3.
  EditorPrintAt(3, 78, "abcde");
  EXPECT_EQ(Cells(3, 78, 80), "abc");
  EXPECT_EQ(Cells(4, 1, 2), "de");
  EXPECT_EQ(EditorCursorRow(), 4);
  EXPECT_EQ(EditorCursorColumn(), 3);
}

TEST_F(ScreenText, EndingTheBottomLineScrollsTheWindowOnly) {
  EditorColor(7, 0);
  EditorClearScreen();
  EditorPrintAt(1, 1, "top");
  EditorPrintAt(2, 1, "second");
  EditorPrintAt(25, 1, "last");
  EditorColor(10, 1);
  EditorTextWindow(2, 25);
  EditorPrintAt(25, 1, "bottom");
  EditorNewLine();
  EXPECT_EQ(Cells(1, 1, 3), "top");
  EXPECT_EQ(Cells(24, 1, 6), "bottom");
  EXPECT_EQ(Cells(25, 1, 6), "      ");
  EXPECT_EQ(EditorAttributeAt(25, 1), 0x1A) << "the new row in the current colour";
  EXPECT_EQ(EditorCursorRow(), 25);
  EXPECT_EQ(EditorCursorColumn(), 1);
}

TEST_F(ScreenText, ColoursAndBlinking) {
  struct {
    int fg, bg;
    // A foreground of 16 or more sets the blink bit, so 23 on 0 gives 0x87. The background keeps
    // its low three bits, so 12 becomes 4.
    uint8_t attribute;
  } cases[] = {{14, 3, 0x3E}, {7, 0, 0x07}, {23, 0, 0x87}, {1, 3, 0x31}, {15, 12, 0x4F}};
  for (const auto& c : cases) {
    EditorColor(c.fg, c.bg);
    EditorPrintAt(10, 10, "x");
    EXPECT_EQ(EditorAttributeAt(10, 10), c.attribute) << c.fg << " on " << c.bg;
  }
}

TEST_F(ScreenText, EveryByteIsACharacterAndTheCursorFollows) {
  // The explicit length keeps the zero byte from ending the string early.
  EditorPrintAt(6, 30, std::string("\x1D\x07\x0D\x0A\x00z", 6));
  EXPECT_EQ(Cells(6, 30, 35), std::string("\x1D\x07\x0D\x0A\x00z", 6));
  uint8_t row, column;
  pc::BiosGetCursor(0, row, column);
  // The BIOS counts from 0: row 6 reads as 5, and column 30 plus six characters as 35.
  EXPECT_EQ(row, 5);
  EXPECT_EQ(column, 35);
  EditorCursorLeft();
  EditorCursorLeft();
  pc::BiosGetCursor(0, row, column);
  EXPECT_EQ(column, 33);
  EditorLocate(7, 1);
  EditorCursorLeft();
  EXPECT_EQ(EditorCursorRow(), 6);
  EXPECT_EQ(EditorCursorColumn(), 80);
}

}  // namespace
