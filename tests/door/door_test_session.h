// The door tests' session: the shared door set-up (a local caller, the
// line in memory on COM1) and a script of what the door meets at its waits.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <deque>
#include <stdexcept>
#include <string>

#include "pc/bios.h"
#include "pc/clock.h"
#include "pc/display.h"
#include "pc/keyboard.h"
#include "tests/door_session_fixture.h"

using namespace door;

namespace doortest {

// What the door meets at its waits (each pc::Idle), one step per wait: a key
// on the local keyboard, characters from the caller, the caller hanging up,
// or the clock moving on.
struct Step {
  enum Kind { LocalKey, CallerText, HangUp, Advance } kind;
  uint16_t key = 0;
  std::string text;
  double seconds = 0;
};

class DoorTest : public testsupport::DoorSessionTest {
 protected:
  DoorTest() : DoorSessionTest("door") {}
  void SetUp() override { Boot(); }

  void Boot(const pc::Settings& settings = pc::Settings{}) {
    script_.clear();
    secondsPerWait_ = 0;
    idleWaits_ = 0;
    waitsSinceStep_ = 0;
    BootSession(settings);
  }

  // Local keys in the keyboard script form ("ab{ENTER}{F10}").
  void Type(const std::string& script) {
    for (uint16_t key : pc::ParseKeyScript(script))
      if (key != 0) script_.push_back({Step::LocalKey, key, "", 0});
  }
  void CallerTypes(const std::string& bytes) { script_.push_back({Step::CallerText, 0, bytes, 0}); }
  void CallerHangsUpLater() { script_.push_back({Step::HangUp, 0, "", 0}); }
  void Later(double seconds) { script_.push_back({Step::Advance, 0, "", seconds}); }
  // Once the script is used up, every wait moves the clock on this far.
  void ClockRunsAtEachWait(double seconds) { secondsPerWait_ = seconds; }
  // With no script, the door waits for the clock alone: its waits block,
  // and the manual clock runs on to the time each is for.
  void WaitsForTheClock() { doorMayBlock_ = true; }

 private:
  // Steps are taken only while the door waits: nothing of the last step is
  // left untaken and the screen has not changed since the last look (as the
  // machine types PC_KEYS scripts). The door never blocks in a test.
  void AtWait() override {
    if (++waitsSinceStep_ > 100000) throw std::runtime_error("the door does not take its input");
    pc::Frame frame = pc::CaptureFrame();
    bool settled = SameFrame(frame, lastLook_);
    lastLook_ = frame;
    bool pending = pc::BiosKeyCount() > 0 || CallerKeysWaiting();
    // A wait for the caller to take output is not a wait for a key.
    if (CallerReceivedMore()) idleWaits_ = 0;
    if (script_.empty()) {
      if (secondsPerWait_ > 0) {
        pc::AdvanceClock(secondsPerWait_);
        return;
      }
      if (doorMayBlock_) return;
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
        line_.Type(step.text);
        break;
      case Step::HangUp:
        line_.DropCarrier();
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
};

}  // namespace doortest
