// The set-up the door and shop tests share: a fresh machine with a manual
// clock at 12:00:00, the serial driver and the door records as at program
// start, the door's two windows, a caller on COM1 through the real driver
// and UART to a line in memory, a temporary working directory, and the
// door's waits (each pc::Idle) handed to the test, which types, hangs up or
// moves the clock there.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "door/caller_output.h"
#include "door/caller_record.h"
#include "door/comm_port.h"
#include "door/door_state.h"
#include "door/line_input.h"
#include "door/local_windows.h"
#include "pc/display.h"
#include "pc/idle.h"
#include "pc/interrupts.h"
#include "pc/machine.h"
#include "pc/memory.h"
#include "pc/uart.h"
#include "serial/com_driver.h"
#include "tests/door_defaults.h"
#include "tests/serial/memory_line.h"
#include "tests/test_machine.h"
#include "tests/test_support.h"

namespace testsupport {

class DoorSessionTest : public ::testing::Test {
 protected:
  explicit DoorSessionTest(const std::string& scratchTag) : scratch_(scratchTag) {}

  void TearDown() override {
    if (hook_ >= 0) pc::RemoveIdleHook(hook_);
    hook_ = -1;
    pc::UartDetachAll();  // the line goes with the test
  }

  // The machine, the driver and the door records from scratch, with a local
  // caller who has 60 minutes left. Unless the settings wire COM1 to a line
  // of their own, the line in memory is COM1's UART at 3F8h on IRQ 4, where
  // the door opens its port.
  void BootSession(const pc::Settings& settings) {
    using namespace door;
    if (hook_ >= 0) pc::RemoveIdleHook(hook_);
    testsupport::BootTestMachine(settings);
    serial::ResetState();
    door::ResetState();
    line_ = serialtest::MemoryLine{};
    if (settings.com[0].empty()) {
      line_.Attach(kCom1Base, kCom1Irq);
      pc::PokeWord(pc::kBiosDataSegment, pc::kBdaComBase, kCom1Base);
    }
    sentAtLastLook_ = 0;
    doorMayBlock_ = false;
    SetDoorDefaults();
    hook_ = pc::AddIdleHook(&DoorSessionTest::AtIdle, this);
  }

  // A remote caller at 2400 bit/s 8N1 on COM1, the port opened as the door
  // opens it at start-up.
  void MakeRemote() {
    door::callerRecord.connectSpeed = 2400;
    door::callerRecord.comPort = 1;
    door::callerRecord.dataBits = 8;
    door::OpenCommPort("", "");
  }

  // What the caller has received.
  const std::string& Sent() const { return line_.sent; }
  // The caller's typing and hang-up, with the UART's interrupt taken, as it
  // would have been by the time the door looks.
  void CallerHasTyped(const std::string& bytes) {
    line_.Type(bytes);
    pc::SafePoint();
  }
  void CallerHangsUp() {
    line_.DropCarrier();
    pc::SafePoint();
  }
  // Typed bytes the door has not taken yet, on the line or in the driver.
  bool CallerKeysWaiting() const {
    int count = 0;
    serial::ComInCount(1, count);
    return !line_.incoming.empty() || count > 0;
  }
  // Whether the caller has received anything since the last call.
  bool CallerReceivedMore() {
    bool more = line_.sent.size() != sentAtLastLook_;
    sentAtLastLook_ = line_.sent.size();
    return more;
  }

  // Screen rows are 1-based here, as the door counts them.
  static std::string Row(int row) {
    std::string text = pc::ScreenRowText(row - 1);
    return text.substr(0, text.find_last_not_of(' ') + 1);
  }
  static std::string RawRow(int row) { return pc::ScreenRowText(row - 1); }
  static uint8_t AttributeAt(int row, int column) {
    return pc::CaptureFrame().cells[row - 1][column - 1].attribute;
  }
  static void Cursor(int& row, int& column) { door::WinGetCursor(door::kMainWindow, row, column); }

  static void WriteFile(const std::string& name, const std::string& bytes) {
    testsupport::WriteFile(name, bytes);
  }
  template <typename F>
  static int ExitCodeOf(F f) {
    return testsupport::ExitCodeOf(f);
  }

  // One wait of the door: the test's turn to act.
  virtual void AtWait() = 0;

  static constexpr uint16_t kCom1Base = 0x3F8;
  static constexpr int kCom1Irq = 4;

  serialtest::MemoryLine line_;
  // The door's waits may block: the manual clock then runs on to the time
  // each is for.
  bool doorMayBlock_ = false;
  ScratchDirectory scratch_;
  const std::filesystem::path& dir_ = scratch_.path();

 private:
  static void AtIdle(void* self) {
    auto* test = static_cast<DoorSessionTest*>(self);
    if (!test->doorMayBlock_) pc::NoteActivity();  // the door never blocks in a test
    test->AtWait();
  }

  size_t sentAtLastLook_ = 0;
  int hook_ = -1;
};

}  // namespace testsupport
