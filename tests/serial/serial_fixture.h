// The machine the driver tests run on: freshly booted with a manual clock,
// the driver as before first use, and UARTs attached where a test wants
// them.
#pragma once
#include <gtest/gtest.h>

#include <string>

#include "pc/clock.h"
#include "pc/interrupts.h"
#include "pc/machine.h"
#include "pc/ports.h"
#include "serial/com_driver.h"
#include "tests/serial/memory_line.h"
#include "tests/test_machine.h"
#include "tests/uart_divisor.h"

using namespace serial;

namespace serialtest {

class SerialTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testsupport::BootTestMachine();
    serial::ResetState();
  }
  void TearDown() override { serial::ResetState(); }

  // A UART register of the port at `base`, read as a program would.
  static uint8_t Reg(uint16_t base, int offset) {
    return pc::inp(static_cast<uint16_t>(base + offset));
  }
  static uint16_t Divisor(uint16_t base) { return testsupport::UartDivisor(base); }
  // One BIOS timer tick of the manual clock.
  static void Tick() { pc::AdvanceClock(1.0 / pc::kTicksPerSecond); }

  static int InCount(int port) {
    int count = -1;
    EXPECT_EQ(ComInCount(port, count), kComOk);
    return count;
  }
  static int Queued(int port) {
    int sent = 0, queued = -1;
    EXPECT_EQ(ComOutStatus(port, sent, queued), kComOk);
    return queued;
  }
  static std::string Read(int port, int maximum = 1024) {
    std::string text;
    EXPECT_EQ(ComRead(port, maximum, text), kComOk);
    return text;
  }
  static int16_t Open(int port, int16_t rate = 2400) { return ComOpen(port, rate, 0, 1, 8); }

  MemoryLine com1, com2, com3;
};

}  // namespace serialtest
