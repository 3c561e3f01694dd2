// Text output on the editor's screen, written into colour text video memory.
#include "editor/screen_text.h"

#include <algorithm>
#include <cstring>

#include "editor/editor_state.h"
#include "pc/bios.h"
#include "pc/memory.h"

namespace editor {

namespace {

constexpr int kRows = 25;
constexpr int kColumns = 80;

// A short name for the screen text's record.
ScreenTextState& state = screenText;

// Rows and columns count from 1 and stay on the screen, so the cell's
// number is never negative.
uint8_t* CellAt(int row, int column) {
  const auto cellNumber = static_cast<uint32_t>((row - 1) * kColumns + (column - 1));
  // Each cell takes two bytes, the character and then its attribute, so row 2, column 1 is cell 80
  // at byte 160.
  return pc::MemoryAt(pc::kColourVideoSegment * 16u + cellNumber * 2u);
}

void ShowCursor() {
  // The BIOS counts from 0. After a character in column 80 the column is 81, and the cursor is
  // then shown on the last cell.
  pc::BiosSetCursor(0, static_cast<uint8_t>(state.row - 1),
                    static_cast<uint8_t>(std::min(state.column, kColumns) - 1));
}

void ScrollWindow() {
  // Copied from the top down, so each row is read before it is overwritten.
  for (int row = state.top; row < state.bottom; ++row)
    std::memcpy(CellAt(row, 1), CellAt(row + 1, 1), kColumns * 2);
  uint8_t* cell = CellAt(state.bottom, 1);
  for (int column = 0; column < kColumns; ++column) {
    cell[column * 2] = ' ';
    cell[column * 2 + 1] = state.attribute;
  }
}

// Leaves the hardware cursor alone; callers finish with ShowCursor.
void NextRow() {
  state.column = 1;
  if (state.row >= state.bottom)
    ScrollWindow();
  else
    ++state.row;
}

}  // namespace

void EditorColor(int fg, int bg) {
  // Yellow on cyan, 14 and 3, gives 0x3E. Colours from 16 up keep their low four bits and set the
  // top bit, the blink bit in the text mode's usual setting.
  uint8_t attribute = static_cast<uint8_t>(((bg & 7) << 4) | (fg & 15));
  if (fg >= 16) attribute |= 0x80;
  state.attribute = attribute;
}

void EditorTextWindow(int top, int bottom) {
  top = std::clamp(top, 1, kRows);
  // Limited by the corrected top, so the window has at least one row.
  bottom = std::clamp(bottom, top, kRows);
  state.top = top;
  state.bottom = bottom;
  state.row = top;
  state.column = 1;
  ShowCursor();
}

void EditorClearScreen() {
  for (int row = state.top; row <= state.bottom; ++row) {
    uint8_t* cell = CellAt(row, 1);
    for (int column = 0; column < kColumns; ++column) {
      cell[column * 2] = ' ';
      cell[column * 2 + 1] = state.attribute;
    }
  }
  state.row = state.top;
  state.column = 1;
  ShowCursor();
}

void EditorLocate(int row, int column) {
  // Limited to the screen, not to the text window, so rows outside the window can be written.
  state.row = std::clamp(row, 1, kRows);
  state.column = std::clamp(column, 1, kColumns);
  ShowCursor();
}

int EditorCursorRow() {
  return state.row;
}
int EditorCursorColumn() {
  return std::min(state.column, kColumns);
}

void EditorCursorLeft() {
  // From the waiting column 81 this lands on column 80, which lets a field that ends at the
  // screen's edge erase its last character.
  if (state.column > 1) {
    --state.column;
  } else if (state.row > state.top) {
    --state.row;
    state.column = kColumns;
  }
  ShowCursor();
}

void EditorPrint(const std::string& text) {
  for (char c : text) {
    // The wrap waits for the next character, so filling row 25 to column 80 does not scroll.
    // Control codes are not acted on; their bytes go into video memory like any other.
    if (state.column > kColumns) NextRow();
    uint8_t* cell = CellAt(state.row, state.column);
    cell[0] = static_cast<uint8_t>(c);
    cell[1] = state.attribute;
    ++state.column;
  }
  ShowCursor();
}

void EditorPrintAt(int row, int column, const std::string& text) {
  EditorLocate(row, column);
  EditorPrint(text);
}

void EditorPrintBlanks(int count) {
  // A negative count turned into size_t would become enormous, so it prints nothing.
  if (count > 0) EditorPrint(std::string(static_cast<size_t>(count), ' '));
}

void EditorNewLine() {
  NextRow();
  ShowCursor();
}

uint8_t EditorCharacterAt(int row, int column) {
  return CellAt(row, column)[0];
}
uint8_t EditorAttributeAt(int row, int column) {
  return CellAt(row, column)[1];
}

std::string EditorRowText(int row, int first, int last) {
  std::string text;
  for (int column = first; column <= last; ++column)
    text += static_cast<char>(CellAt(row, column)[0]);
  return text;
}

}  // namespace editor
