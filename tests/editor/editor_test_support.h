// What the editor tests share: besides a store folder (tests/store_folder.h),
// keys typed from a script and the program's pauses watched on the machine
// (the screen as each begins, the speaker, their length on the manual
// clock).
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/store_folder.h"

class EditorTest : public StoreFolderTest {
 protected:
  void TearDown() override;

  // Boots the machine with these keys waiting to be typed (a PC_KEYS
  // script) and starts the editor's state afresh.
  void Boot(const std::string& keys = "") override;

  // Opens a store in the editor as the O command would.
  void OpenInEditor(const std::string& name);

  // Runs the editor's main routine until the program ends; gives the exit
  // code.
  int RunEditorProgram(const std::string& commandTail);
};

// A pause of the editor: its length in seconds of the clock, the screen
// rows (CP437) as it began and whether the speaker sounded.
struct PauseSeen {
  double seconds = 0;
  std::vector<std::string> rows;  // rows 1 to 25 at index 0 to 24
  bool speakerOn = false;
};
// Every pause since Boot, as the machine showed it (the program has
// stopped running: a pause still open ends now).
const std::vector<PauseSeen>& PausesSeen();
// The first pause whose screen showed `text` at `row`, `column` (1-based)
// as it began; null when none did.
const PauseSeen* PauseShowing(size_t row, size_t column, const std::string& text);

// The text of a screen row now (1-based), and its characters first..last.
std::string Row(int row);
std::string Cells(int row, int first, int last);
