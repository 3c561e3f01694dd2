// A caller who floods the line: the bytes the door cannot use must not cost
// the node a timer tick each (8192 queued bytes of junk kept a node busy for
// minutes after the caller went quiet).
#include <gtest/gtest.h>

#include <string>

#include "door/caller_output.h"
#include "door/caller_record.h"
#include "door/door_session.h"
#include "door/line_input.h"
#include "door/local_windows.h"
#include "pc/clock.h"
#include "pc/idle.h"
#include "pc/machine.h"
#include "serial/com_driver.h"
#include "tests/serial/memory_line.h"

namespace {

class CallerFlood : public ::testing::Test {
 protected:
  void SetUp() override {
    pc::BootForTest();
    ComResetForTest();
    ResetDoorState();
    WinDefine(MainWindow, 0, 1, 1, 23, 80);
    WinDefine(StatusWindow, 0, 24, 1, 25, 80);
    doorSession.currentWindow = MainWindow;
    doorSession.dropFileType = "DOORSYS";
    callerRecord.connectSpeed = 2400;
    callerRecord.comPort = 1;
    callerRecord.startTime = "12:00";
    callerRecord.sessionDeadline = 780;
    inputState.keyboardTimeout = 300;
    line_.Attach(0x3F8, 4);
    ASSERT_EQ(ComOpen(1, 2400, 0, 1, 8), kComOk);
    // A wait the door decides on is counted, and cut short at once.
    hook_ = pc::AddIdleHook([](void*) { pc::WakeAt(pc::MonotonicNanos() + 200000); }, nullptr);
  }
  void TearDown() override {
    pc::RemoveIdleHook(hook_);
    ComResetForTest();
  }

  serialtest::MemoryLine line_;
  int hook_ = -1;
};

TEST_F(CallerFlood, JunkTheInputRefusesCostsNoWaitPerByte) {
  inputState.allowedChars = "ABCDEFGHIJKLMNOPQRSTUVWXYZ";
  // Refused characters, too many characters and a full queue of them.
  std::string junk;
  for (int i = 0; i < 3000; ++i) junk += (i % 3 == 0) ? '\x01' : (i % 3 == 1) ? '#' : 'Q';
  line_.Type(junk + "\b\b\b\b\b\b\b\bOK\r");
  const int blocks = pc::IdleBlocksForTest();
  InputLine("Command: ", 8, 14);
  EXPECT_EQ(inputState.inputText, "OK");
  EXPECT_LT(pc::IdleBlocksForTest() - blocks, 20)
      << "at 2400 bit/s these 3000 bytes take 12.5 s; a tick each would be 165 s";
}

}  // namespace
