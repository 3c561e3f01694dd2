// The 8250/16450 model, driven only through its ports as a program would,
// with a line in memory on its far side.
#include "pc/uart.h"

#include <gtest/gtest.h>

#include <string>

#include "pc/bits.h"
#include "pc/clock.h"
#include "pc/idle.h"
#include "pc/interrupts.h"
#include "pc/machine.h"
#include "pc/ports.h"
#include "tests/serial/memory_line.h"
#include "tests/test_machine.h"

namespace {

constexpr uint16_t kBase = 0x3F8;
constexpr uint16_t kThr = kBase, kRbr = kBase, kDll = kBase, kIer = kBase + 1, kDlm = kBase + 1,
                   kIir = kBase + 2, kLcr = kBase + 3, kMcr = kBase + 4, kLsr = kBase + 5,
                   kMsr = kBase + 6;

using serialtest::MemoryLine;

int irqCalls = 0;

class Uart : public ::testing::Test {
 protected:
  void SetUp() override {
    testsupport::BootTestMachine();  // the clock stands still until the test steps it
    uart_ = pc::UartAttach(kBase, 4, line_.Backend(), paced_);
  }
  void TearDown() override { pc::UartDetachAll(); }
  void Changed() { pc::UartLineChanged(uart_); }

  MemoryLine line_;
  int uart_ = -1;
  bool paced_ = false;
};

TEST_F(Uart, StartsAsABoardLeavesIt) {
  EXPECT_EQ(pc::inp(kLsr), 0x60);  // THRE and TEMT
  EXPECT_EQ(pc::inp(kIir), 0x01);
  EXPECT_EQ(pc::inp(kIer), 0x00);
  EXPECT_EQ(pc::inp(kLcr), 0x03);
  EXPECT_EQ(pc::inp(kMcr), 0x03);  // DTR and RTS up, OUT2 down
  EXPECT_EQ(pc::inp(kMsr), 0xB0);  // DCD, DSR, CTS; no deltas
}

TEST_F(Uart, DivisorLatchSharesTheFirstTwoRegisters) {
  pc::outp(kLcr, 0x83);
  pc::outp(kDll, 0x30);
  pc::outp(kDlm, 0x01);
  EXPECT_EQ(pc::inp(kDll), 0x30);
  EXPECT_EQ(pc::inp(kDlm), 0x01);
  EXPECT_EQ(line_.settingsCalls, 0) << "the line hears of it when the latch closes";
  pc::outp(kLcr, 0x1A);  // 7 data bits, even parity
  EXPECT_EQ(line_.settingsCalls, 1);
  EXPECT_EQ(line_.divisor, 0x0130);
  EXPECT_EQ(line_.lcr, 0x1A);
  // With the latch closed the same ports are IER and the data registers.
  pc::outp(kIer, 0x05);
  EXPECT_EQ(pc::inp(kIer), 0x05);
  pc::outp(kThr, 'A');
  EXPECT_EQ(line_.sent, "A");
  pc::outp(kLcr, 0x9A);
  EXPECT_EQ(pc::inp(kDll), 0x30) << "writing THR did not touch the latch";
}

TEST_F(Uart, HeldTransmitterKeepsThreClearUntilTheLineTakesTheByte) {
  line_.accepting = false;
  pc::outp(kThr, 'x');
  EXPECT_EQ(pc::inp(kLsr) & 0x60, 0x00);
  EXPECT_EQ(line_.sent, "");
  line_.accepting = true;
  Changed();
  EXPECT_EQ(line_.sent, "x");
  EXPECT_EQ(pc::inp(kLsr) & 0x60, 0x60);
}

TEST_F(Uart, ReceivedBytesArriveOneAtATimeThroughRbr) {
  line_.incoming = {'h', 'i'};
  EXPECT_EQ(pc::inp(kLsr) & 0x01, 0x01);
  EXPECT_EQ(pc::inp(kRbr), 'h');
  EXPECT_EQ(pc::inp(kLsr) & 0x01, 0x01);
  EXPECT_EQ(pc::inp(kRbr), 'i');
  EXPECT_EQ(pc::inp(kLsr) & 0x01, 0x00);
}

// Received data outranks the transmitter, which outranks the modem status;
// each is cleared by its own action.
TEST_F(Uart, InterruptIdentificationFollowsThePriorityOrder) {
  line_.incoming = {'k'};
  pc::ClearBits(line_.inputs, pc::kModemCts);  // a delta bit for the modem status
  Changed();
  pc::outp(kIer, 0x0F);
  EXPECT_EQ(pc::inp(kIir), 0x04) << "received data";
  EXPECT_EQ(pc::inp(kRbr), 'k');
  EXPECT_EQ(pc::inp(kIir), 0x02) << "transmit holding register empty";
  EXPECT_EQ(pc::inp(kIir), 0x00) << "reading IIR cleared the THRE interrupt";
  EXPECT_EQ(pc::inp(kMsr) & 0x0F, 0x01);
  EXPECT_EQ(pc::inp(kIir), 0x01) << "reading MSR cleared the modem status";
}

TEST_F(Uart, ThreInterruptComesWithEnablingAndAfterEachByte) {
  pc::outp(kIer, 0x02);
  EXPECT_EQ(pc::inp(kIir), 0x02);
  EXPECT_EQ(pc::inp(kIir), 0x01);
  pc::outp(kIer, 0x02);  // enabled already: nothing new
  EXPECT_EQ(pc::inp(kIir), 0x01);
  pc::outp(kThr, 'a');
  EXPECT_EQ(pc::inp(kIir), 0x02);
  line_.accepting = false;
  pc::outp(kThr, 'b');
  EXPECT_EQ(pc::inp(kIir), 0x01) << "a held byte is not an empty register";
  pc::outp(kIer, 0x00);
  line_.accepting = true;
  Changed();
  pc::outp(kIer, 0x02);
  EXPECT_EQ(pc::inp(kIir), 0x02);
}

TEST_F(Uart, ModemStatusDeltas) {
  struct Case {
    uint8_t before, after, deltas;
  };
  const Case cases[] = {
      {0xB0, 0x30, 0x08},  // DCD dropped
      {0x30, 0xB0, 0x08},  // and came back
      {0xB0, 0xA0, 0x01},  // CTS
      {0xB0, 0x90, 0x02},  // DSR
      {0xB0, 0xF0, 0x00},  // RI rising: no delta
      {0xF0, 0xB0, 0x04},  // RI trailing edge
  };
  for (const Case& c : cases) {
    line_.inputs = c.before;
    Changed();
    pc::inp(kMsr);
    line_.inputs = c.after;
    Changed();
    EXPECT_EQ(pc::inp(kMsr), c.after | c.deltas)
        << std::hex << int(c.before) << " to " << int(c.after);
    EXPECT_EQ(pc::inp(kMsr), c.after) << "deltas clear on read";
  }
}

TEST_F(Uart, McrDrivesTheModemOutputs) {
  pc::outp(kMcr, 0x00);
  EXPECT_FALSE(line_.dtr || line_.rts);
  pc::outp(kMcr, 0xFF);
  EXPECT_EQ(pc::inp(kMcr), 0x1F);
  EXPECT_TRUE(line_.dtr && line_.rts);
  pc::outp(kMcr, 0x02);
  EXPECT_FALSE(line_.dtr);
  EXPECT_TRUE(line_.rts);
}

void CountingHandler(pc::Registers&) {
  ++irqCalls;
  pc::inp(kRbr);
  pc::outp(0x20, 0x20);
}

TEST_F(Uart, Out2GatesTheInterruptOntoIrq4) {
  irqCalls = 0;
  pc::SetVector(0x0C, pc::RegisterEntry(CountingHandler));
  pc::outp(0x21, pc::WithoutBits(pc::inp(0x21), 0x10));
  pc::outp(kIer, 0x01);
  pc::outp(kMcr, 0x03);
  line_.incoming = {'1'};
  Changed();
  pc::SafePoint();
  EXPECT_EQ(irqCalls, 0) << "OUT2 low: the IRQ line stays quiet";
  pc::outp(kMcr, 0x0B);
  pc::SafePoint();
  EXPECT_EQ(irqCalls, 1);
  line_.incoming = {'2'};
  Changed();
  pc::SafePoint();
  EXPECT_EQ(irqCalls, 2) << "each new byte raises the line again";
}

class PacedUart : public Uart {
 protected:
  void SetUp() override {
    paced_ = true;
    Uart::SetUp();
  }
};

TEST_F(PacedUart, TransmitterTakesTenBitTimesPerByte) {
  pc::outp(kLcr, 0x83);
  pc::outp(kDll, 48);  // 2400 bit/s: 4.1667 ms a byte
  pc::outp(kDlm, 0);
  pc::outp(kLcr, 0x03);
  pc::outp(kThr, 'a');
  EXPECT_EQ(pc::inp(kLsr) & 0x60, 0x20) << "in the shift register: THRE, not TEMT";
  pc::outp(kThr, 'b');
  EXPECT_EQ(pc::inp(kLsr) & 0x60, 0x00);
  pc::AdvanceClock(0.0041);
  EXPECT_EQ(pc::inp(kLsr) & 0x60, 0x00);
  pc::AdvanceClock(0.0001);
  EXPECT_EQ(pc::inp(kLsr) & 0x60, 0x20);
  EXPECT_EQ(line_.sent, "ab");
  pc::AdvanceClock(0.0042);
  EXPECT_EQ(pc::inp(kLsr) & 0x60, 0x60);
}

// A program that keeps the holding register full, but is looked at only
// every `step` of machine time: the bytes still go out one every ten bit
// times from the first, however late each look comes after a byte's end.
TEST_F(PacedUart, BytesKeepTheLinesScheduleWhateverTheLooks) {
  struct Case {
    uint16_t divisor;  // 48: 2400 bit/s, 12: 9600, 1: 115200
    double step;       // seconds between looks
  };
  const Case cases[] = {{48, 0.0003}, {48, 0.0100}, {12, 0.0003}, {12, 0.0025},
                        {1, 0.00005}, {1, 0.0007},  {1, 0.0500}};
  for (const Case& c : cases) {
    SCOPED_TRACE("divisor " + std::to_string(c.divisor) + ", a look every " +
                 std::to_string(c.step) + " s");
    pc::UartDetachAll();
    line_ = MemoryLine{};
    testsupport::BootTestMachine();
    uart_ = pc::UartAttach(kBase, 4, line_.Backend(), true);
    pc::outp(kLcr, 0x83);
    pc::outp(kDll, uint8_t(c.divisor));
    pc::outp(kDlm, 0);
    pc::outp(kLcr, 0x03);
    const uint64_t byteNanos = 10ull * c.divisor * 1000000000ull / 115200;
    const uint64_t start = pc::ClockNanos();
    while (pc::ClockNanos() - start < 1000000000ull) {
      while (pc::inp(kLsr) & 0x20) pc::outp(kThr, 'x');
      // On the line: every byte whose ten bit times have begun.
      const uint64_t elapsed = pc::ClockNanos() - start;
      ASSERT_EQ(line_.sent.size(), 1 + elapsed / byteNanos) << "after " << elapsed << " ns";
      pc::AdvanceClock(c.step);
    }
  }
}

// On the manual clock an idle machine runs on to the end of the byte at
// once: the pacing deadline is in the clock's own time.
TEST_F(PacedUart, AnIdleMachineRunsOnToTheEndOfTheByte) {
  pc::outp(kLcr, 0x83);
  pc::outp(kDll, 48);  // 2400 bit/s: 4.1667 ms a byte
  pc::outp(kDlm, 0);
  pc::outp(kLcr, 0x03);
  pc::outp(kThr, 'a');
  const uint64_t start = pc::ClockNanos();
  int idles = 0;
  while ((pc::inp(kLsr) & 0x40) == 0) {
    ASSERT_LT(++idles, 5);
    pc::Idle();
  }
  EXPECT_EQ(pc::ClockNanos() - start, 10 * 48 * 1000000000ull / 115200);
}

}  // namespace
