// The editor tests' shared fixture and helpers.
#include "editor_test_support.h"

#include <cstring>

#include "editor/editor_screen.h"
#include "editor/editor_state.h"
#include "editor/field_input.h"
#include "editor/screen_text.h"
#include "editor/store_selection.h"
#include "pc/bios.h"
#include "pc/clock.h"
#include "pc/display.h"
#include "pc/dos.h"
#include "pc/idle.h"
#include "pc/machine.h"
#include "pc/ports.h"

using namespace editor;

namespace {

// The pauses as seen from outside the program, by a look at the machine
// each time the program idles (an idle hook).
//
// The editor idles in two ways: waiting for a key, and in a timed pause.
// The keyboard types a script key only while the program waits for one,
// after an idle found the buffer empty, and a key wait with a key to come
// idles once before it gets it: so when the keys still to type have changed
// since the previous idle, that idle was a key wait. In a pause the program
// only waits: screen, speaker and keys stay as they are while the clock runs
// on. So a pause is a stretch of idles with no change to the screen, the
// speaker or the keys in which time passes; it lasts from its first idle to
// the first idle after it (a key wait's idle is not counted, as the pause
// ended when it began). Two pauses with nothing shown between them are seen
// as one.
//
// While a stretch runs the watch asks to be woken every 1/64 second of it,
// so the manual clock runs on in steps no longer than that (or to the next
// timer tick, when that comes first).
constexpr uint64_t kClockStepNanos = 15'625'000;  // 1/64 s

struct MachineLook {
  uint64_t at = 0;
  size_t keysLeft = 0;  // script keys still to type
  int keysBuffered = 0;
  pc::Frame screen;
  bool speakerOn = false;
};

struct PauseWatch {
  int hook = 0;
  bool stretchOpen = false;
  uint64_t stretchStart = 0;
  PauseSeen stretch;
  MachineLook last;  // at the previous idle
  bool endedInKeyWait = false;
  std::vector<PauseSeen> pauses;
};
PauseWatch watch;

MachineLook LookAtMachine() {
  MachineLook look;
  look.at = pc::ClockNanos();
  look.keysLeft = pc::BiosScriptKeysLeft();
  look.keysBuffered = pc::BiosKeyCount();
  look.screen = pc::CaptureFrame();
  look.speakerOn = (pc::inp(0x61) & 3) == 3;
  return look;
}

bool KeysChanged(const MachineLook& a, const MachineLook& b) {
  return a.keysLeft != b.keysLeft || a.keysBuffered != b.keysBuffered;
}

bool ShownChanged(const MachineLook& a, const MachineLook& b) {
  return a.speakerOn != b.speakerOn || a.screen.cursorRow != b.screen.cursorRow ||
         a.screen.cursorColumn != b.screen.cursorColumn ||
         std::memcmp(a.screen.cells, b.screen.cells, sizeof a.screen.cells) != 0;
}

void CloseStretch(uint64_t end) {
  if (!watch.stretchOpen) return;
  watch.stretchOpen = false;
  if (end <= watch.stretchStart) return;  // no time passed: a key wait alone
  watch.stretch.seconds = double(end - watch.stretchStart) / 1e9;
  watch.pauses.push_back(watch.stretch);
}

void OpenStretch(const MachineLook& look) {
  watch.stretchOpen = true;
  watch.stretchStart = look.at;
  watch.stretch = PauseSeen{};
  for (int row = 1; row <= 25; ++row) watch.stretch.rows.push_back(EditorRowText(row));
  watch.stretch.speakerOn = look.speakerOn;
}

void WatchIdle(void*) {
  const MachineLook look = LookAtMachine();
  if (watch.stretchOpen && KeysChanged(look, watch.last))
    CloseStretch(watch.last.at);  // the previous idle was a key wait
  else if (watch.stretchOpen && ShownChanged(look, watch.last))
    CloseStretch(look.at);
  if (!watch.stretchOpen) OpenStretch(look);
  watch.last = look;
  const uint64_t steps = (look.at - watch.stretchStart) / kClockStepNanos + 1;
  pc::WakeAt(watch.stretchStart + steps * kClockStepNanos);
}

}  // namespace

const std::vector<PauseSeen>& PausesSeen() {
  // The program is not running: the stretch it left open ends now, or at
  // its last idle when that was a key wait.
  if (watch.stretchOpen) {
    const MachineLook now = LookAtMachine();
    CloseStretch(KeysChanged(now, watch.last) || watch.endedInKeyWait ? watch.last.at : now.at);
  }
  return watch.pauses;
}

const PauseSeen* PauseShowing(size_t row, size_t column, const std::string& text) {
  for (const PauseSeen& pause : PausesSeen())
    if (pause.rows[row - 1].compare(column - 1, text.size(), text) == 0) return &pause;
  return nullptr;
}

void EditorTest::TearDown() {
  editor::ResetState();
  pc::RemoveIdleHook(watch.hook);
  StoreFolderTest::TearDown();
}

void EditorTest::Boot(const std::string& keys) {
  StoreFolderTest::Boot(keys);
  editor::ResetState();
  watch = PauseWatch{};
  watch.hook = pc::AddIdleHook(WatchIdle, nullptr);
}

void EditorTest::OpenInEditor(const std::string& name) {
  editorState.currentStore = name;
  editorState.currentProduct = 1;
  OpenStore();
  ASSERT_EQ(editorState.currentStore, name);
}

int EditorTest::RunEditorProgram(const std::string& commandTail) {
  try {
    RunEditor(commandTail);
  } catch (const pc::ProgramEnd& end) {
    // The machine ends a program that waits for a key when none is left to
    // type with code 255: its last idle was that key wait.
    watch.endedInKeyWait = end.code == 255;
    return end.code;
  }
  ADD_FAILURE() << "the editor returned without ending the program";
  return -1;
}

std::string Row(int row) {
  return EditorRowText(row);
}
std::string Cells(int row, int first, int last) {
  return EditorRowText(row, first, last);
}
