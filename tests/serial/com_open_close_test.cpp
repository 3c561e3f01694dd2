// Opening a port (line settings, divisor, vector, 8259 mask) and closing it
// with the UART, the vector and the mask put back.
#include <gtest/gtest.h>

#include "serial/com_state.h"
#include "tests/serial/serial_fixture.h"
#include "tests/test_machine.h"

using namespace serial;

namespace {

using serialtest::SerialTest;

constexpr uint16_t kCom1 = 0x3F8;

TEST_F(SerialTest, OpenProgramsDivisorAndLineControl) {
  com1.Attach(kCom1, 4);
  struct Case {
    // Sixteen bits can't hold the fastest rates, so they are given as a negative number of
    // hundreds: -384 is 38400 bit/s. The divisor is 115200 over the rate with the fraction
    // dropped: 115200 / 2000 = 57.6 gives 57, and 110 gives 1047.
    int16_t rate;
    // Parity runs from 0 to 4: none, odd, even, mark, space. It fills bits 3 to 5 of the line
    // control, above the stop bit flag (04h) and the data bits less five. So {-384, 2, 1, 7} gives
    // 18h + 00h + 02h = 1Ah, and {50, 3, 1, 6} gives 28h + 00h + 01h = 29h.
    int parity, stopBits, dataBits;
    uint16_t divisor;
    uint8_t lcr;
  };
  const Case cases[] = {
      {2400, 0, 1, 8, 48, 0x03}, {-384, 2, 1, 7, 3, 0x1A},  {-576, 0, 1, 8, 2, 0x03},
      {-1152, 1, 2, 5, 1, 0x0C}, {50, 3, 1, 6, 2304, 0x29}, {110, 4, 2, 8, 1047, 0x3F},
      {14400, 0, 1, 8, 8, 0x03}, {19200, 0, 1, 8, 6, 0x03}, {2000, 0, 1, 8, 57, 0x03},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(ComOpen(1, c.rate, c.parity, c.stopBits, c.dataBits), kComOk) << c.rate;
    EXPECT_EQ(Divisor(kCom1), c.divisor) << c.rate;
    EXPECT_EQ(Reg(kCom1, 3), c.lcr) << c.rate;
    EXPECT_EQ(Reg(kCom1, 1), 0x0F) << "all four interrupts";
    EXPECT_EQ(Reg(kCom1, 4), 0x0B) << "DTR, RTS, OUT2";
    ASSERT_EQ(ComClose(1), kComOk);
  }
}

TEST_F(SerialTest, RefusedArgumentsTouchNoRegister) {
  com1.Attach(kCom1, 4);
  // A successful open leaves 0Bh here, so a modem control write made before the arguments are
  // checked would show.
  pc::outp(kCom1 + 4, 0x01);
  pc::FarPointer vector = pc::GetVector(0x0C);
  uint8_t mask = pc::inp(0x21);
  struct Case {
    int16_t rate;
    int parity, stopBits, dataBits;
    int16_t result;
  };
  // The last case has two bad arguments and expects the stop bits error, which fixes the order of
  // those two checks.
  const Case cases[] = {
      {12345, 0, 1, 8, kComBadRate},    {0, 0, 1, 8, kComBadRate},
      {-27136, 0, 1, 8, kComBadRate},  // 38400 in 16 bits
      {2400, 5, 1, 8, kComBadParity},   {2400, -1, 1, 8, kComBadParity},
      {2400, 0, 0, 8, kComBadStopBits}, {2400, 0, 3, 8, kComBadStopBits},
      {2400, 0, 1, 4, kComBadDataBits}, {2400, 0, 1, 9, kComBadDataBits},
      {2400, 0, 0, 0, kComBadStopBits},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ComOpen(1, c.rate, c.parity, c.stopBits, c.dataBits), c.result) << c.rate;
    EXPECT_EQ(Reg(kCom1, 4), 0x01);
    EXPECT_EQ(Reg(kCom1, 3), 0x03);
    EXPECT_EQ(Reg(kCom1, 1), 0x00);
    EXPECT_EQ(Divisor(kCom1), 12);
    EXPECT_EQ(pc::GetVector(0x0C), vector);
    EXPECT_EQ(pc::inp(0x21), mask);
  }
  // None of the refusals may leave the port half open.
  EXPECT_EQ(ComClose(1), kComNotOpen);
}

TEST_F(SerialTest, CloseGivesBackTheUartAsItWasFound) {
  com1.Attach(kCom1, 4);
  for (uint8_t mcr : std::initializer_list<uint8_t>{0x03, 0x01, 0x00}) {
    pc::outp(kCom1 + 4, mcr);
    // The order matters: with bit 7 set, the first two ports are the divisor latch and take 0180h.
    // Writing 1Ah closes the latch, and only then does the next write to base + 1 reach the
    // interrupt enable register.
    pc::outp(kCom1 + 3, 0x80);
    pc::outp(kCom1, 0x80);
    pc::outp(kCom1 + 1, 0x01);
    pc::outp(kCom1 + 3, 0x1A);
    pc::outp(kCom1 + 1, 0x00);
    ASSERT_EQ(Open(1, 2400), kComOk);
    ASSERT_EQ(ComClose(1), kComOk);
    EXPECT_EQ(Reg(kCom1, 4), mcr) << "DTR and RTS as the board had them";
    EXPECT_EQ(Reg(kCom1, 3), 0x1A);
    EXPECT_EQ(Reg(kCom1, 1), 0x00);
    EXPECT_EQ(Divisor(kCom1), 0x0180);
  }
}

TEST_F(SerialTest, VectorAndMaskFollowTheIrqLine) {
  struct Case {
    int irq;
    uint8_t vector;
    uint16_t maskPort;
    int bit;
  };
  // IRQ 0 to 7 use vectors 08h to 0Fh and the mask at 21h; IRQ 8 to 15 use 70h to 77h and the mask
  // at A1h. IRQ 10 is therefore vector 72h and bit 10 - 8 = 2 of A1h.
  const Case cases[] = {{4, 0x0C, 0x21, 4},
                        {3, 0x0B, 0x21, 3},
                        {7, 0x0F, 0x21, 7},
                        {10, 0x72, 0xA1, 2},
                        {15, 0x77, 0xA1, 7}};
  for (const Case& c : cases) {
    testsupport::BootTestMachine();
    serial::ResetState();
    com1.Attach(kCom1, c.irq);
    ASSERT_EQ(ComSetPort(1, kCom1, c.irq), kComOk);
    pc::outp(0x21, 0xFB);  // everything masked but the cascade...
    pc::outp(0xA1, 0xFF);
    if (c.irq >= 8) pc::outp(0x21, 0xFF);  // ...which the driver must open for the slave
    pc::FarPointer before = pc::GetVector(c.vector);
    ASSERT_EQ(Open(1), kComOk);
    EXPECT_EQ(pc::GetVector(c.vector), pc::RegisterEntry(ComIrqHandler(c.irq))) << c.irq;
    EXPECT_EQ(pc::inp(c.maskPort) & (1 << c.bit), 0) << c.irq;
    // The slave 8259 reaches the processor through IRQ 2 of the master, so with bit 2 masked
    // there, IRQ 10 and 15 would never arrive.
    if (c.irq >= 8) {
      EXPECT_EQ(pc::inp(0x21) & 0x04, 0) << "cascade";
    }
    ASSERT_EQ(ComClose(1), kComOk);
    EXPECT_EQ(pc::GetVector(c.vector), before) << c.irq;
    EXPECT_NE(pc::inp(c.maskPort) & (1 << c.bit), 0) << c.irq;
  }
}

TEST_F(SerialTest, OpeningAnOpenPortReprogramsIt) {
  com1.Attach(kCom1, 4);
  pc::outp(kCom1 + 4, 0x01);
  pc::FarPointer before = pc::GetVector(0x0C);
  ASSERT_EQ(Open(1, 2400), kComOk);
  ASSERT_EQ(Open(1, 9600), kComOk);
  EXPECT_EQ(Divisor(kCom1), 12);
  // The second open must not count as another user of the IRQ, or the single close below would
  // leave the driver's handler in the vector.
  EXPECT_EQ(irqSharing[4].count, 1);
  ASSERT_EQ(ComClose(1), kComOk);
  EXPECT_EQ(pc::GetVector(0x0C), before) << "the line is free again";
  // Saving the registers again on the second open would record the driver's own 0Bh and give that
  // back instead.
  EXPECT_EQ(Reg(kCom1, 4), 0x01) << "the state from before the first open";
}

TEST_F(SerialTest, TwoPortsOnOneIrqGiveBackTheOriginalHandler) {
  // Both closing orders are tried, because the original vector may return only with the last port,
  // whichever that is.
  for (bool firstClosesFirst : {true, false}) {
    testsupport::BootTestMachine();
    serial::ResetState();
    com1 = {};
    com3 = {};
    com1.Attach(0x3F8, 4);
    com3.Attach(0x3E8, 4);
    pc::FarPointer before = pc::GetVector(0x0C);
    ASSERT_EQ(Open(1), kComOk);
    ASSERT_EQ(Open(3), kComOk);
    // Both bytes are waiting before the safe point, so the shared handler has to serve both ports.
    com1.Type("a");
    com3.Type("b");
    pc::SafePoint();
    EXPECT_EQ(Read(1), "a");
    EXPECT_EQ(Read(3), "b");
    int first = firstClosesFirst ? 1 : 3, second = firstClosesFirst ? 3 : 1;
    ASSERT_EQ(ComClose(first), kComOk);
    EXPECT_EQ(pc::GetVector(0x0C), pc::RegisterEntry(ComIrqHandler(4)));
    (second == 1 ? com1 : com3).Type("c");
    pc::SafePoint();
    EXPECT_EQ(Read(second), "c") << "the other port still has its interrupt";
    ASSERT_EQ(ComClose(second), kComOk);
    EXPECT_EQ(pc::GetVector(0x0C), before) << firstClosesFirst;
  }
}

TEST_F(SerialTest, WhatTheUartHeldBeforeOpenIsDropped) {
  com1.Attach(kCom1, 4);
  com1.Type("xyz");
  ASSERT_EQ(Open(1), kComOk);
  EXPECT_EQ(InCount(1), 0);
  EXPECT_EQ(Queued(1), 0);
  // Dropping the old bytes must leave the receive interrupt working for the next one.
  com1.Type("k");
  pc::SafePoint();
  EXPECT_EQ(Read(1), "k");
}

}  // namespace

namespace {

// Eight ports where something other than a UART answers: IIR reads `iir`
// for ever, LSR reads 03h (so the slot lookup finds "a UART").
struct StuckDevice {
  uint8_t iir;
  static uint8_t Read(void* self, uint16_t offset) {
    if (offset == 2) return static_cast<StuckDevice*>(self)->iir;
    return offset == 5 ? 0x03 : 0x00;
  }
  // Writes are ignored, so nothing the driver programs can quiet the device.
  static void Write(void*, uint16_t, uint8_t) {}
};

TEST_F(SerialTest, PortWhoseInterruptNeverEndsIsReportedMissing) {
  // ADDR=&H3F6 beside a real COM1: IIR lands on COM1's receive buffer
  // (0, "modem status") and LSR on its LCR.
  com1.Attach(kCom1, 4);
  pc::FarPointer vector = pc::GetVector(0x0C);
  ASSERT_EQ(ComSetPort(1, 0x3F6, 4), kComOk);
  EXPECT_EQ(Open(1), kComNoUart);
  EXPECT_EQ(pc::GetVector(0x0C), vector) << "the vector is put back";
  EXPECT_EQ(Reg(kCom1, 3), 0x03) << "COM1's line control as found";

  // Devices whose IIR says "pending" for ever: no end (received data), a
  // condition every pass clears, bits no UART sets.
  for (uint8_t iir : std::initializer_list<uint8_t>{0x04, 0x00, 0x02, 0x06, 0x34, 0xF0}) {
    StuckDevice device{iir};
    pc::MapPorts(0x2E8, 8, pc::PortDevice{StuckDevice::Read, StuckDevice::Write, &device});
    ASSERT_EQ(ComSetPort(4, 0x2E8, 3), kComOk);
    EXPECT_EQ(Open(4), kComNoUart) << std::hex << int(iir);
    ComClose(4);
    // The mapping was given the address of `device`, which ends with this pass of the loop.
    pc::UnmapPorts(0x2E8, 8);
  }

  // A caller's long backlog at open is drained, not taken for a stuck port.
  ASSERT_EQ(ComSetPort(1, kCom1, 4), kComOk);
  // The backlog is longer than a 16-bit count can hold, so giving up after a small fixed number of
  // reads would fail here.
  com1.Type(std::string(100000, 'x'));
  EXPECT_EQ(Open(1), kComOk);
  EXPECT_EQ(InCount(1), 0);
}

}  // namespace
