// Text output on the editor's screen: the current colour, a cursor and a
// text window, written straight into colour text video memory (B800:0000)
// the way the console prints: characters advance the cursor, a full row
// continues on the next one, and the window scrolls at its bottom row.
#pragma once
#include <cstdint>
#include <string>

namespace editor {

// The current colour, the text window and the cursor; at start colour 7 on
// 0, window rows 1 to 25, cursor at the top left.
struct ScreenTextState {
  uint8_t attribute = 0x07;
  int top = 1, bottom = 25;
  int row = 1;
  // Column 81 means the row is full: the next character wraps first, so
  // that writing the last cell of the bottom row does not scroll.
  int column = 1;
};

// --- Colours and the text window ---------------------------------------------
// A foreground of 16 or more stands for the colour fg - 16 blinking.
void EditorColor(int fg, int bg);
// The rows (1-based, inclusive) that printing and clearing keep to.
void EditorTextWindow(int top, int bottom);
// Blanks the text window in the current colour; the cursor goes to its top.
void EditorClearScreen();

// --- Cursor ------------------------------------------------------------------
// Rows and columns are 1-based screen positions.
void EditorLocate(int row, int column);
int EditorCursorRow();
int EditorCursorColumn();
// One column to the left without writing anything (the console's code 29).
void EditorCursorLeft();

// --- Printing ----------------------------------------------------------------
// Writes the bytes as characters (every byte is shown, none acts as a
// control code) in the current colour from the cursor on.
void EditorPrint(const std::string& text);
void EditorPrintAt(int row, int column, const std::string& text);
void EditorPrintBlanks(int count);
// Ends the output line: the cursor goes to column 1 of the next row,
// scrolling the text window when it was on its bottom row.
void EditorNewLine();

// The cell at a screen position, for tests: character and attribute.
uint8_t EditorCharacterAt(int row, int column);
uint8_t EditorAttributeAt(int row, int column);
// The characters of one row, columns first to last.
std::string EditorRowText(int row, int first = 1, int last = 80);

}  // namespace editor
