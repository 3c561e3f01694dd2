// The interrupt side: per-IRQ handlers with their end-of-interrupt, the
// modem status as the service last read it, and the timer-tick poll.
#include <gtest/gtest.h>

#include "tests/serial/serial_fixture.h"
#include "tests/test_machine.h"

namespace {

using serialtest::SerialTest;

uint8_t InService(uint16_t command) {
  pc::outp(command, 0x0B);  // OCW3: read the in-service register
  return pc::inp(command);
}

TEST_F(SerialTest, InterruptsKeepComingOnEveryIrqLine) {
  for (int irq : {3, 4, 5, 7, 9, 10, 11, 15}) {
    testsupport::BootTestMachine();
    serial::ResetState();
    com1 = {};
    com1.Attach(0x3F8, irq);
    ASSERT_EQ(ComSetPort(1, 0x3F8, irq), kComOk);
    ASSERT_EQ(Open(1), kComOk);
    for (int i = 1; i <= 3; ++i) {
      com1.Type("k");
      pc::SafePoint();
      EXPECT_EQ(InCount(1), i) << "IRQ " << irq << ": interrupt " << i;
    }
    EXPECT_EQ(InService(0x20), 0) << "master ended, IRQ " << irq;
    EXPECT_EQ(InService(0xA0), 0) << "slave ended, IRQ " << irq;
  }
}

TEST_F(SerialTest, TickPollServesAPortWhoseInterruptNeverCame) {
  com1.Attach(0x3F8, 4);
  ASSERT_EQ(Open(1), kComOk);
  pc::outp(0x21, pc::inp(0x21) | 0x10);  // IRQ 4 lost on the way
  com1.Type("a");
  pc::SafePoint();
  EXPECT_EQ(InCount(1), 0);
  Tick();
  EXPECT_EQ(InCount(1), 0) << "one tick is not yet two";
  Tick();
  EXPECT_EQ(InCount(1), 1);

  // A transmitter whose THR-empty interrupt was missed starts again.
  com1.accepting = false;
  ASSERT_EQ(ComWrite(1, "hi"), kComOk);
  com1.accepting = true;  // the line takes bytes again, and nobody says so
  pc::SafePoint();
  EXPECT_EQ(com1.sent, "");
  Tick();
  Tick();
  EXPECT_EQ(com1.sent, "hi");
  EXPECT_EQ(Queued(1), 0);
}

int previousTicks = 0;
void PreviousTickHandler(pc::Registers&) {
  ++previousTicks;
}

TEST_F(SerialTest, TickHandlerChainsToTheOneBefore) {
  pc::SetVector(0x1C, pc::RegisterEntry(PreviousTickHandler));
  com1.Attach(0x3F8, 4);
  ASSERT_EQ(Open(1), kComOk);
  previousTicks = 0;
  for (int i = 0; i < 5; ++i) Tick();
  EXPECT_EQ(previousTicks, 5);
}

TEST_F(SerialTest, ModemStatusIsWhatTheServiceReadLast) {
  com1.Attach(0x3F8, 4);
  ASSERT_EQ(Open(1), kComOk);
  ModemStatus status{};
  ASSERT_EQ(ComModemStatus(1, status), kComOk);
  EXPECT_TRUE(status.dcd && status.dsr && status.cts);
  EXPECT_FALSE(status.ri || status.deltaDcd);

  com1.DropCarrier();  // a modem-status interrupt
  pc::SafePoint();
  ASSERT_EQ(ComModemStatus(1, status), kComOk);
  EXPECT_FALSE(status.dcd);
  EXPECT_TRUE(status.deltaDcd);

  pc::outp(0x21, pc::inp(0x21) | 0x10);  // no interrupts: only the poll sees it
  com1.SetInputs(0xB0);
  pc::SafePoint();
  ASSERT_EQ(ComModemStatus(1, status), kComOk);
  EXPECT_FALSE(status.dcd) << "not a fresh read of the UART";
  Tick();
  Tick();
  ASSERT_EQ(ComModemStatus(1, status), kComOk);
  EXPECT_TRUE(status.dcd);
}

}  // namespace
