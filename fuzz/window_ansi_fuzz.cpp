// The window ANSI interpreter: whatever a display file or the door writes,
// the cursor stays in its window and nothing outside the window changes
// (the other window and the rest of the screen are untouched).
#include <string>

#include "door/door_state.h"
#include "door/local_windows.h"
#include "fuzz/fuzz_support.h"
#include "pc/display.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool booted = false;
  if (!booted) {
    fuzz::BootDoor();  // once: each input defines its windows afresh
    booted = true;
  }
  fuzz::Input in{data, size};
  // The main window anywhere in rows 1-23, the status window at 24-25.
  int top = 1 + in.Byte() % 23;
  int bottom = top + in.Byte() % (24 - top);
  int left = 1 + in.Byte() % 80;
  int right = left + in.Byte() % (81 - left);
  const uint8_t pieceLengths = in.Byte();
  door::localWindows = door::LocalWindows{};
  door::WinDefine(door::kMainWindow, 0, 1, 1, 23, 80);
  door::WinClear(door::kMainWindow);
  door::WinDefine(door::kStatusWindow, 0, 24, 1, 25, 80);
  door::WinAnsiOn(door::kStatusWindow);
  door::WinWrite(door::kStatusWindow, "\x1b[1;37;44mstatus line");
  door::WinDefine(door::kMainWindow, 0, top, left, bottom, right);
  door::WinAnsiOn(door::kMainWindow);
  const pc::Frame before = pc::CaptureFrame();

  const std::string text = in.Rest();
  size_t at = 0;
  for (int turn = 0; at < text.size(); ++turn) {
    size_t piece = ((pieceLengths >> (turn % 4)) & 15) + 1;
    door::WinWrite(door::kMainWindow, text.substr(at, piece));
    at += piece;
    int row = 0, column = 0;
    door::WinGetCursor(door::kMainWindow, row, column);
    if (row < top || row > bottom || column < left || column > right)
      fuzz::Fail("cursor at " + std::to_string(row) + "," + std::to_string(column) +
                 " outside the window");
  }
  const pc::Frame after = pc::CaptureFrame();
  for (int r = 0; r < pc::kScreenRows; ++r) {
    for (int c = 0; c < pc::kScreenColumns; ++c) {
      bool inside = r + 1 >= top && r + 1 <= bottom && c + 1 >= left && c + 1 <= right;
      if (!inside && !(before.cells[r][c] == after.cells[r][c]))
        fuzz::Fail("cell " + std::to_string(r + 1) + "," + std::to_string(c + 1) +
                   " outside the window changed");
    }
  }
  return 0;
}
