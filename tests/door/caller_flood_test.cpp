// A caller who floods the line: the bytes the door cannot use must not cost
// the node a timer tick each (8192 queued bytes of junk kept a node busy for
// minutes after the caller went quiet).
#include <gtest/gtest.h>

#include <string>

#include "door/door_state.h"
#include "door/line_input.h"
#include "door/local_windows.h"
#include "pc/clock.h"
#include "pc/machine.h"
#include "serial/com_driver.h"
#include "tests/serial/memory_line.h"
#include "tests/test_machine.h"

using namespace door;
using namespace serial;

namespace {

class CallerFlood : public ::testing::Test {
 protected:
  void SetUp() override {
    testsupport::BootTestMachine();
    serial::ResetState();
    door::ResetState();
    WinDefine(kMainWindow, 0, 1, 1, 23, 80);
    WinDefine(kStatusWindow, 0, 24, 1, 25, 80);
    doorSession.currentWindow = kMainWindow;
    doorSession.dropFileType = "DOORSYS";
    callerRecord.connectSpeed = 2400;
    callerRecord.comPort = 1;
    callerRecord.startTime = "12:00";
    callerRecord.sessionDeadline = 780;
    inputState.keyboardTimeout = 300;
    line_.Attach(0x3F8, 4);
    ASSERT_EQ(ComOpen(1, 2400, 0, 1, 8), kComOk);
  }
  void TearDown() override { serial::ResetState(); }

  serialtest::MemoryLine line_;
};

// On the test machine a wait moves the clock on to the next timer tick, so
// the door time the input takes counts the waits it made.
TEST_F(CallerFlood, JunkTheInputRefusesCostsNoWaitPerByte) {
  // Refused characters, too many characters and a full queue of them.
  std::string junk;
  for (int i = 0; i < 3000; ++i) junk += (i % 3 == 0) ? '\x01' : (i % 3 == 1) ? '#' : 'Q';
  line_.Type(junk + "\b\b\b\b\b\b\b\bOK\r");
  const double start = pc::ClockSeconds();
  const std::string typed = InputLine(
      "Command: ", {.maxLength = 8, .promptColour = 14, .allowed = "ABCDEFGHIJKLMNOPQRSTUVWXYZ"});
  EXPECT_EQ(typed, "OK");
  EXPECT_LT(pc::ClockSeconds() - start, 2.0)
      << "at 2400 bit/s these 3000 bytes take 12.5 s; a tick each would be 330 s";
}

}  // namespace
