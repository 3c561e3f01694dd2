// Shared set-up for the door output, input, display-file, status-line and
// session-end tests: a fresh machine with a manual clock at 12:00:00, the two
// windows as start-up defines them, a local caller, a temporary working
// directory, and a script of keys that arrive while the door waits.
#pragma once
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <deque>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>

#include "door/caller_output.h"
#include "door/caller_record.h"
#include "door/door_session.h"
#include "door/door_state.h"
#include "door/line_input.h"
#include "door/local_windows.h"
#include "pc/bios.h"
#include "pc/clock.h"
#include "pc/display.h"
#include "pc/dos.h"
#include "pc/idle.h"
#include "pc/keyboard.h"
#include "pc/machine.h"
#include "tests/test_support.h"

using namespace door;

namespace doortest {

// What the door meets at its waits (each pc::Idle), one step per wait: a key
// on the local keyboard, characters from the caller, or the clock moving on.
struct Step {
  enum Kind { LocalKey, CallerText, Advance } kind;
  uint16_t key = 0;
  std::string text;
  double seconds = 0;
};

class DoorTest : public ::testing::Test {
 protected:
  void SetUp() override { Boot(); }
  void TearDown() override {
    if (hook_ >= 0) pc::RemoveIdleHook(hook_);
    remoteTestLine = nullptr;
  }

  // The machine and the door records from scratch, with a local caller who
  // has 60 minutes left.
  void Boot(const pc::Settings& settings = pc::Settings{}) {
    if (hook_ >= 0) pc::RemoveIdleHook(hook_);
    pc::BootForTest(settings);
    door::ResetState();
    remoteTestLine = nullptr;
    line_ = RemoteTestLine{};
    script_.clear();
    secondsPerWait_ = 0;
    idleWaits_ = 0;
    waitsSinceStep_ = 0;
    WinDefine(kMainWindow, 0, 1, 1, 23, 80);
    WinDefine(kStatusWindow, 0, 24, 1, 25, 80);
    WinAnsiOn(kMainWindow);
    WinAnsiOn(kStatusWindow);
    doorSession.currentWindow = kMainWindow;
    doorSession.dropFileType = "LOCAL";
    doorSession.sysopFullName = "SAM SYSOP";
    callerRecord.callerName = "JOHN SMITH";
    callerRecord.firstName = "JOHN";
    callerRecord.lastName = "SMITH";
    callerRecord.connectSpeed = 1;
    callerRecord.graphics = 1;
    callerRecord.nodeNumber = 1;
    callerRecord.startTime = "12:00";
    callerRecord.sessionDeadline = 780;  // 13:00
    outputState.currentFg = 7;
    inputState.allCharacters.clear();
    for (int c = 1; c <= 255; ++c) inputState.allCharacters += static_cast<char>(c);
    inputState.allowedChars = inputState.allCharacters;
    hook_ = pc::AddIdleHook(&DoorTest::AtWait, this);
  }

  // A remote caller at 2400 bit/s on the test line.
  void MakeRemote() {
    callerRecord.connectSpeed = 2400;
    callerRecord.comPort = 1;
    remoteTestLine = &line_;
  }
  std::string Sent() const {
    std::string all;
    for (const std::string& write : line_.writes) all += write;
    return all;
  }

  // Local keys in the keyboard script form ("ab{ENTER}{F10}").
  void Type(const std::string& script) {
    for (uint16_t key : pc::ParseKeyScript(script))
      if (key != 0) script_.push_back({Step::LocalKey, key, "", 0});
  }
  void CallerTypes(const std::string& bytes) { script_.push_back({Step::CallerText, 0, bytes, 0}); }
  void Later(double seconds) { script_.push_back({Step::Advance, 0, "", seconds}); }
  // Once the script is used up, every wait moves the clock on this far.
  void ClockRunsAtEachWait(double seconds) { secondsPerWait_ = seconds; }

  // Screen rows are 1-based here, as the door counts them.
  static std::string Row(int row) {
    std::string text = pc::ScreenRowText(row - 1);
    return text.substr(0, text.find_last_not_of(' ') + 1);
  }
  static std::string RawRow(int row) { return pc::ScreenRowText(row - 1); }
  static uint8_t AttributeAt(int row, int column) {
    return pc::CaptureFrame().cells[row - 1][column - 1].attribute;
  }
  static void Cursor(int& row, int& column) { WinGetCursor(kMainWindow, row, column); }

  static void WriteFile(const std::string& name, const std::string& bytes) {
    testsupport::WriteFile(name, bytes);
  }
  template <typename F>
  static int ExitCodeOf(F f) {
    return testsupport::ExitCodeOf(f);
  }

  RemoteTestLine line_;
  testsupport::ScratchDirectory scratch_{"door"};
  const std::filesystem::path& dir_ = scratch_.path();

 private:
  static void AtWait(void* self) { static_cast<DoorTest*>(self)->NextStep(); }

  // Steps are taken only while the door waits: nothing of the last step is
  // left untaken and the screen has not changed since the last look (as the
  // machine types PC_KEYS scripts). The door never blocks in a test.
  void NextStep() {
    pc::NoteActivity();
    if (++waitsSinceStep_ > 100000) throw std::runtime_error("the door does not take its input");
    pc::Frame frame = pc::CaptureFrame();
    bool settled = SameFrame(frame, lastLook_);
    lastLook_ = frame;
    bool pending = pc::BiosKeyCount() > 0 || !line_.typed.empty();
    if (script_.empty()) {
      if (secondsPerWait_ > 0) {
        pc::AdvanceClock(secondsPerWait_);
        return;
      }
      // A door that keeps waiting with nothing left to come would hang the test.
      if (!pending && ++idleWaits_ > 50)
        throw std::runtime_error("the door waits, but no key is left");
      return;
    }
    idleWaits_ = 0;
    if (!settled || pending) return;
    Step step = script_.front();
    script_.pop_front();
    waitsSinceStep_ = 0;
    switch (step.kind) {
      case Step::LocalKey:
        pc::BiosPushKey(step.key);
        break;
      case Step::CallerText:
        line_.typed = step.text;
        break;
      case Step::Advance:
        pc::AdvanceClock(step.seconds);
        break;
    }
  }

  static bool SameFrame(const pc::Frame& a, const pc::Frame& b) {
    for (int row = 0; row < pc::kScreenRows; ++row)
      for (int column = 0; column < pc::kScreenColumns; ++column)
        if (!(a.cells[row][column] == b.cells[row][column])) return false;
    return a.cursorRow == b.cursorRow && a.cursorColumn == b.cursorColumn;
  }

  pc::Frame lastLook_;
  std::deque<Step> script_;
  double secondsPerWait_ = 0;
  int idleWaits_ = 0;
  int waitsSinceStep_ = 0;
  int hook_ = -1;
};

}  // namespace doortest
