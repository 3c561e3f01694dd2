// The editor's state and its screen. Positions are 1-based rows and columns
// of the 80 x 25 text screen; box characters are code page 437.
#include "editor/editor_screen.h"

#include "editor/editor_state.h"
#include "editor/field_input.h"
#include "editor/screen_text.h"
#include "pc/dos_files.h"
#include "text/number_text.h"
#include "text/upper_case.h"

namespace editor {

using namespace store;
using namespace text;

namespace {

// Code page 437 box characters.
constexpr char kDoubleTopLeft = '\xC9';      // ╔
constexpr char kDoubleTopRight = '\xBB';     // ╗
constexpr char kDoubleBottomLeft = '\xC8';   // ╚
constexpr char kDoubleBottomRight = '\xBC';  // ╝
constexpr char kDoubleHorizontal = '\xCD';   // ═
constexpr char kDoubleVertical = '\xBA';     // ║
constexpr char kDoubleTeeLeft = '\xCC';      // ╠
constexpr char kDoubleTeeRight = '\xB9';     // ╣
constexpr char kSingleTeeLeft = '\xC7';      // ╟ (double side, single line)
constexpr char kSingleTeeRight = '\xB6';     // ╢
constexpr char kSingleHorizontal = '\xC4';   // ─
constexpr char kLineEndRight = '\xB4';       // ┤
constexpr char kLineEndLeft = '\xC3';        // ├

// Colours of the panels.
constexpr int kCommandPanel = 14;
constexpr int kCommandLetter = 13;
constexpr int kCommandWord = 10;
constexpr int kStorePanel = 10;
constexpr int kStoreLabel = 15;
constexpr int kProductPanel = 11;
constexpr int kProductLabel = 12;
constexpr int kField = 7;
constexpr int kValue = 14;

// The result is `count` + 2 characters wide: 22 between the corners makes the 24-cell command
// panel, columns 2 to 25, and 76 makes the product panel, columns 2 to 79.
std::string Line(char left, char middle, size_t count, char right) {
  return left + std::string(count, middle) + right;
}

// The colour stays set after the call, so whatever is printed next without its own EditorColor
// comes out in it.
void Paint(int row, int column, int fg, const std::string& text) {
  EditorColor(fg, 0);
  EditorPrintAt(row, column, text);
}

// `last` is inclusive. A blank in column 80 does not wrap, because EditorPrint moves to the next
// row only when a further character follows.
void Blank(int row, int first, int last, int fg) {
  EditorColor(fg, 0);
  EditorLocate(row, first);
  EditorPrintBlanks(last - first + 1);
}

// A text cut or blank-padded to `width`.
std::string Fit(const std::string& text, size_t width) {
  std::string fitted = text.substr(0, width);
  fitted.resize(width, ' ');
  return fitted;
}

void DrawCommandPanel() {
  Paint(1, 2, kCommandPanel, Line(kDoubleTopLeft, kDoubleHorizontal, 22, kDoubleTopRight));
  for (int row = 2; row <= 8; ++row)
    Paint(row, 2, kCommandPanel, Line(kDoubleVertical, ' ', 22, kDoubleVertical));
  // This goes over the plain side piece the loop has just drawn in row 3, so it has to come after
  // the loop.
  Paint(3, 2, kCommandPanel, Line(kSingleTeeLeft, kSingleHorizontal, 22, kSingleTeeRight));
  Paint(9, 2, kCommandPanel, Line(kDoubleBottomLeft, kDoubleHorizontal, 22, kDoubleBottomRight));
  Paint(2, 8, kCommandLetter, "Shopwick Editor");
  const char* const words[3][2] = {{"O", "pen Store"}, {"E", "dit Products"}, {"Q", "uit Editor"}};
  for (int i = 0; i < 3; ++i) {
    Paint(4 + i, 7, kCommandLetter, words[i][0]);
    Paint(4 + i, 8, kCommandPanel, "]");
    Paint(4 + i, 9, kCommandWord, words[i][1]);
  }
  // The label fills columns 8 to 15. Column 16 stays blank and the key is typed at kCommandColumn,
  // 17, so moving one means moving the other.
  Paint(8, 8, kField, "Command:");
}

void DrawStorePanel() {
  Paint(1, 28, kStorePanel, Line(kDoubleTopLeft, kDoubleHorizontal, 50, kDoubleTopRight));
  Paint(2, 35, kStoreLabel, "Current Store:");
  Blank(2, 49, 80, kField);
  Paint(3, 35, kStoreLabel, "Total Products:");
  Blank(3, 50, 80, kField);
  Paint(4, 28, kStorePanel, Line(kDoubleTeeLeft, kDoubleHorizontal, 50, kDoubleTeeRight));
  // Wider than the area ClearMessageArea wipes (28 to 79): this also clears the gap beside the
  // command panel, whose right side is column 25.
  for (int row = kMessageTop; row <= kMessageBottom; ++row) Blank(row, 26, 80, kField);
  Paint(9, 28, kStorePanel, Line(kDoubleBottomLeft, kDoubleHorizontal, 50, kDoubleBottomRight));
}

void DrawProductPanel() {
  Blank(10, 1, 80, kStorePanel);
  Paint(11, 2, kProductPanel, Line(kDoubleTopLeft, kDoubleHorizontal, 76, kDoubleTopRight));
  for (int row = 12; row <= 22; ++row) {
    if (row == 15) continue;
    Paint(row, 2, kProductPanel, Line(kDoubleVertical, ' ', 76, kDoubleVertical));
  }
  Paint(12, 7, kProductLabel, "Product Number:");
  // The value fields start right after their labels and stop before the next label or the side in
  // column 79. "Product Number:" fills 7 to 21, so its field is 22 to 56.
  Blank(12, 22, 56, kField);
  Paint(12, 57, kProductLabel, "Reference ID:");
  Blank(12, 70, 78, kField);
  Paint(13, 8, kProductLabel, "Product Price:");
  Blank(13, 22, 78, kField);
  Paint(14, 4, kProductLabel, "Short Description:");
  Blank(14, 22, 78, kField);
  Paint(15, 2, kProductPanel, Line(kSingleTeeLeft, kSingleHorizontal, 30, kLineEndRight));
  Paint(15, 34, kProductPanel, " ");
  Paint(15, 35, kProductLabel, "Description");
  Paint(15, 46, kProductPanel, " ");
  Paint(15, 47, kProductPanel, Line(kLineEndLeft, kSingleHorizontal, 31, kSingleTeeRight));
  for (int row = 16; row <= 22; ++row) Blank(row, 3, 78, kField);
  Paint(23, 2, kProductPanel, Line(kDoubleBottomLeft, kDoubleHorizontal, 76, kDoubleBottomRight));
}

}  // namespace

// Nothing clears the screen first; the panels paint over what was there. Rows 24 and 25 are left
// alone, so the editing session's command lines survive each repaint made while it runs.
void DrawEditorScreen() {
  EditorTextWindow(1, 25);
  DrawCommandPanel();
  DrawStorePanel();
  DrawProductPanel();
}

// Printing 80 blanks on the bottom row does not scroll the screen: the cursor waits past column
// 80, and the next EditorPrintAt places it anew.
void DrawNoticeBar() {
  EditorColor(4, 3);
  EditorPrintAt(25, 1, std::string(80, ' '));
  EditorPrintAt(25, 18, kMakersNotice);
}

// The repaint also empties the product fields, so a caller that wants a product on the screen must
// call ShowProduct afterwards, not before.
void ShowStoreHeader() {
  DrawEditorScreen();
  EditorColor(kValue, 0);
  // A name from the command line may be longer than the field: it is cut
  // there so that it does not run over the panel.
  EditorPrintAt(2, 51, UpperCase(editorState.currentStore).substr(0, 30));
  EditorPrintAt(3, 50, NumberText(static_cast<float>(editorState.totalProducts)));
}

void ShowStore() {
  ShowStoreHeader();
  ShowProduct(editorState.currentProduct);
}

void ShowProduct(int n) {
  // Nothing for 0, and nothing for a number the index no longer holds (a
  // sort that left no products).
  if (n < 1 || n > editorState.totalProducts) return;
  // This is the shared buffer, so unsaved changes in it are lost here. For a refused number the
  // buffer, the lines and the panel all stay as they were.
  StoreIndexRecord& record = editorState.productBuffer;
  record = StoreReadProduct(editorState.files, n);
  EditorColor(kValue, 0);
  // The blanks wipe what a longer number left behind: going from product 100 to 99 would otherwise
  // leave a stray digit. The price below is padded for the same reason.
  EditorPrintAt(12, 22, NumberText(static_cast<float>(n)) + std::string(5, ' '));
  EditorPrintAt(13, 23, "$" + NumberTextTrimmed(record.price) + std::string(9, ' '));
  EditorPrintAt(14, 23, Fit(record.shortDescription, kShortDescriptionLength));
  EditorPrintAt(12, 71, Fit(record.referenceId, kReferenceIdLength));
  for (int k = 0; k < kDescriptionLines; ++k) {
    std::string& line = editorState.descriptionLines[k];
    // Line number 0 means the product has no such line. The full row of blanks is still printed,
    // to remove the text of the product shown before.
    line = std::string(kDataRecordLength, ' ');
    if (record.lineNumbers[k] > 0)
      line = Fit(StoreReadLine(editorState.files, record.lineNumbers[k]), kDataRecordLength);
    EditorPrintAt(16 + k, 5, line);
  }
}

// Uses the colour in force, so a caller should have a black background set; after a cyan field the
// area would turn cyan. The cursor is left on row 8, not where it was.
void ClearMessageArea() {
  for (int row = kMessageTop; row <= kMessageBottom; ++row) {
    EditorLocate(row, kMessageLeft);
    EditorPrintBlanks(kMessageRight - kMessageLeft + 1);
  }
}

}  // namespace editor
