// The editor's screen: its panels, the notice bar and the product panel.
#include "editor/editor_screen.h"

#include "editor/editor_state.h"
#include "editor/screen_text.h"
#include "editor_test_support.h"

using namespace editor;

namespace {

// Draws into the simulated 80 by 25 text screen and reads characters and attributes back by
// 1-based row and column. The panel, notice bar, header and message area tests call the drawing
// routines directly; the header test sets its values in editorState first. The product tests have
// to write a fixture store and open it before ShowProduct can read a record from it. Text is
// compared as CP437 bytes, so a byte stands for one screen column.
class EditorScreen : public EditorTest {};

// A run of text in a single attribute. A row that changes colour takes several pieces: row 4 has
// its O, its bracket and the rest of the command apart.
struct Piece {
  int row, column;
  std::string text;  // CP437
  uint8_t attribute;
};

std::string Repeat(char c, size_t count) {
  return std::string(count, c);
}

TEST_F(EditorScreen, PanelsAsLaidOut) {
  // Sets the colour before clearing, so that neither the clear nor the drawing starts from a
  // colour left by earlier output.
  EditorColor(7, 0);
  EditorClearScreen();
  DrawEditorScreen();
  const std::string blank22 = Repeat(' ', 22);
  // In an attribute the low four bits are the foreground and the next three the background, so
  // 0x0E is colour 14 on 0. Only the cells listed are checked: the bracket in row 5, column 8, for
  // one, is not.
  const Piece pieces[] = {
      // The command panel, yellow.
      {1, 2, "\xC9" + Repeat('\xCD', 22) + "\xBB", 0x0E},
      {2, 2, "\xBA", 0x0E},
      {2, 8, "Shopwick Editor", 0x0D},
      {2, 25, "\xBA", 0x0E},
      {3, 2, "\xC7" + Repeat('\xC4', 22) + "\xB6", 0x0E},
      {4, 7, "O", 0x0D},
      {4, 8, "]", 0x0E},
      {4, 9, "pen Store", 0x0A},
      {5, 7, "E", 0x0D},
      {5, 9, "dit Products", 0x0A},
      {6, 7, "Q", 0x0D},
      {6, 9, "uit Editor", 0x0A},
      {7, 2, "\xBA" + blank22 + "\xBA", 0x0E},
      {8, 8, "Command:", 0x07},
      {9, 2, "\xC8" + Repeat('\xCD', 22) + "\xBC", 0x0E},
      // The store panel, light green, with the message area.
      {1, 28, "\xC9" + Repeat('\xCD', 50) + "\xBB", 0x0A},
      {2, 35, "Current Store:", 0x0F},
      {2, 49, Repeat(' ', 32), 0x07},
      {3, 35, "Total Products:", 0x0F},
      {3, 50, Repeat(' ', 31), 0x07},
      {4, 28, "\xCC" + Repeat('\xCD', 50) + "\xB9", 0x0A},
      {5, 26, Repeat(' ', 55), 0x07},
      {8, 26, Repeat(' ', 55), 0x07},
      {9, 28, "\xC8" + Repeat('\xCD', 50) + "\xBC", 0x0A},
      {10, 1, Repeat(' ', 80), 0x0A},
      // The product panel, light cyan, labels light red.
      {11, 2, "\xC9" + Repeat('\xCD', 76) + "\xBB", 0x0B},
      {12, 2, "\xBA", 0x0B},
      {12, 7, "Product Number:", 0x0C},
      {12, 22, Repeat(' ', 35), 0x07},
      {12, 57, "Reference ID:", 0x0C},
      {12, 70, Repeat(' ', 9), 0x07},
      {12, 79, "\xBA", 0x0B},
      {13, 8, "Product Price:", 0x0C},
      {13, 22, Repeat(' ', 57), 0x07},
      {14, 4, "Short Description:", 0x0C},
      {14, 22, Repeat(' ', 57), 0x07},
      {15, 2, "\xC7" + Repeat('\xC4', 30) + "\xB4", 0x0B},
      {15, 35, "Description", 0x0C},
      {15, 47, "\xC3" + Repeat('\xC4', 31) + "\xB6", 0x0B},
      {16, 2, "\xBA", 0x0B},
      {16, 3, Repeat(' ', 76), 0x07},
      {22, 3, Repeat(' ', 76), 0x07},
      {22, 79, "\xBA", 0x0B},
      {23, 2, "\xC8" + Repeat('\xCD', 76) + "\xBC", 0x0B},
  };
  for (const Piece& piece : pieces) {
    // The last column the piece covers: the command panel's top edge has 24 characters from column
    // 2, so it ends in column 2 + 24 - 1 = 25.
    int last = piece.column + static_cast<int>(piece.text.size()) - 1;
    EXPECT_EQ(Cells(piece.row, piece.column, last), piece.text)
        << "row " << piece.row << " column " << piece.column;
    // Cells compares characters alone, so the colour is checked cell by cell, blanks included.
    for (int column = piece.column; column <= last; ++column)
      EXPECT_EQ(EditorAttributeAt(piece.row, column), piece.attribute)
          << "row " << piece.row << " column " << column;
  }
}

TEST_F(EditorScreen, DrawingLeavesRows24And25Alone) {
  EditorColor(7, 0);
  // Row 24 is filled with a marker that any write to it would disturb, and the bar is drawn before
  // the panels so that they get the chance to overwrite it.
  EditorPrintAt(24, 1, Repeat('x', 80));
  DrawNoticeBar();
  DrawEditorScreen();
  EXPECT_EQ(Row(24), Repeat('x', 80));
  EXPECT_EQ(Cells(25, 18, 17 + static_cast<int>(std::string(kMakersNotice).size())), kMakersNotice);
  // The whole width has the bar's colours, 4 on 3, not just the cells under the notice.
  for (int column = 1; column <= 80; ++column) EXPECT_EQ(EditorAttributeAt(25, column), 0x34);
}

TEST_F(EditorScreen, HeaderShowsStoreAndCount) {
  struct {
    std::string store;
    long total;
    std::string name, count;
  } cases[] = {
      {kNoStore, 0, "<NONE>", " 0"},
      {"books", 12, "BOOKS", " 12"},
      {"AVERYLONGSTORENAMEFROMTHECOMMANDLINE", 32767, "AVERYLONGSTORENAMEFROMTHECOMMAN", " 32767"},
  };
  for (const auto& c : cases) {
    editorState.currentStore = c.store;
    editorState.totalProducts = c.total;
    ShowStoreHeader();
    EXPECT_EQ(Cells(2, 51, 80), Padded(c.name, 30));
    EXPECT_EQ(EditorAttributeAt(2, 51), 0x0E);
    // The count is shown with a leading blank: " 12" takes columns 50 to 52.
    EXPECT_EQ(Cells(3, 50, 49 + static_cast<int>(c.count.size())), c.count);
    EXPECT_EQ(Cells(3, 35, 49), "Total Products:") << "the name stays in its field";
  }
}

TEST_F(EditorScreen, ProductPanel) {
  FixtureStore store;
  // The numbers are 1-based records of the store's lines, and 0 stands for no line. Slot 2 holds
  // record 2 and slot 7 record 3, so these show in rows 17 and 22 while row 16 stays blank.
  store.products = {Product("ab", "Short one", 1234.5f, {0, 2, 0, 0, 0, 0, 3}),
                    Product("XY1234", "Other", 3, {1})};
  store.lines = {"first line", "second line", "third line"};
  WriteStore("SHOP", store);
  OpenInEditor("SHOP");
  ShowStoreHeader();
  ShowProduct(1);
  EXPECT_EQ(Cells(12, 22, 28), " 1     ");
  // The panel shows the price in its shortest form, without the grouping and the two decimals of
  // the price field's picture.
  EXPECT_EQ(Cells(13, 23, 40), Padded("$1234.5", 18));
  EXPECT_EQ(Cells(14, 23, 76), Padded("Short one", 54));
  EXPECT_EQ(Cells(12, 71, 76), "ab    ");
  EXPECT_EQ(Cells(16, 5, 76), Repeat(' ', 72));
  EXPECT_EQ(Cells(17, 5, 76), Padded("second line", 72));
  EXPECT_EQ(Cells(22, 5, 76), Padded("third line", 72));
  EXPECT_EQ(EditorAttributeAt(17, 5), 0x0E);
  EXPECT_EQ(editorState.descriptionLines[0], Repeat(' ', 72));
  EXPECT_EQ(editorState.descriptionLines[6], Padded("third line", 72));
  EXPECT_EQ(editorState.productBuffer.price, 1234.5f);

  // Another product replaces every line, the empty ones too.
  ShowProduct(2);
  EXPECT_EQ(Cells(16, 5, 76), Padded("first line", 72));
  EXPECT_EQ(Cells(17, 5, 76), Repeat(' ', 72));
  EXPECT_EQ(Cells(13, 23, 24), "$3");
}

TEST_F(EditorScreen, NoProductShowsNothing) {
  FixtureStore store;
  store.products = {Product("A", "One", 1)};
  WriteStore("SHOP", store);
  OpenInEditor("SHOP");
  ShowStoreHeader();
  // Taken after the header is shown, so that a later difference can come only from ShowProduct.
  const std::string before = Row(12) + Row(13) + Row(14);
  // The store has one product, so these lie just below and just above the valid range, then far
  // outside it on both sides.
  for (int n : {0, 2, -1, 32767}) {
    ShowProduct(n);
    EXPECT_EQ(Row(12) + Row(13) + Row(14), before) << n;
  }
}

TEST_F(EditorScreen, MessageAreaClearsOnlyItsColumns) {
  DrawEditorScreen();
  EditorColor(12, 0);
  // Fills columns 26 to 80 of the four message rows and of the row on either side. Clearing must
  // blank columns 28 to 79 alone, which leaves two marks on the left and one on the right: 2 + 52
  // + 1 = 55.
  for (int row = 4; row <= 9; ++row) EditorPrintAt(row, 26, Repeat('m', 55));
  ClearMessageArea();
  for (int row = 5; row <= 8; ++row) EXPECT_EQ(Cells(row, 26, 80), "mm" + Repeat(' ', 52) + "m");
  EXPECT_EQ(Cells(4, 28, 79), Repeat('m', 52));
  EXPECT_EQ(Cells(9, 28, 79), Repeat('m', 52));
}

}  // namespace
