// The 8259 pair through its ports: the BIOS's masks, IRR and ISR through
// OCW3, EOI, edge-triggered requests, cascade and priority, and a fresh
// initialisation.
#include "pc/pic.h"

#include <gtest/gtest.h>

#include "pc/interrupts.h"
#include "pc/machine.h"
#include "pc/ports.h"
#include "tests/test_machine.h"

namespace {

constexpr uint8_t kReadIrr = 0x0A;
constexpr uint8_t kReadIsr = 0x0B;

class Pic : public ::testing::Test {
 protected:
  void SetUp() override {
    testsupport::BootTestMachine();
    pc::Cli();  // requests stay visible in the registers
  }
  void TearDown() override { pc::Sti(); }
  static uint8_t Read(uint16_t port, uint8_t select) {
    pc::outp(port, select);
    return pc::inp(port);
  }
};

TEST_F(Pic, TheBiosLeavesTimerKeyboardAndCascadeUnmasked) {
  EXPECT_EQ(pc::inp(0x21), 0xF8);
  EXPECT_EQ(pc::inp(0xA1), 0xFF);
  pc::outp(0x21, 0xE7);
  EXPECT_EQ(pc::inp(0x21), 0xE7);
}

TEST_F(Pic, RequestAndInServiceRegistersReadThroughOcw3) {
  pc::outp(0x21, 0xE0);
  pc::PicSetLine(4, true);
  EXPECT_EQ(Read(0x20, kReadIrr), 0x10);
  EXPECT_EQ(Read(0x20, kReadIsr), 0x00);
  EXPECT_EQ(pc::PicPendingIrq(), 4);
  EXPECT_EQ(pc::PicAcknowledge(4), 0x0C);
  EXPECT_EQ(Read(0x20, kReadIrr), 0x00);
  EXPECT_EQ(Read(0x20, kReadIsr), 0x10);
  EXPECT_EQ(pc::inp(0x20), 0x10);  // the choice stays until OCW3 changes it
  pc::outp(0x20, 0x20);
  EXPECT_EQ(Read(0x20, kReadIsr), 0x00);
}

TEST_F(Pic, AMaskedRequestWaitsInIrrUntilUnmasked) {
  pc::PicSetLine(3, true);
  EXPECT_EQ(pc::PicPendingIrq(), -1);
  EXPECT_EQ(Read(0x20, kReadIrr), 0x08);
  pc::outp(0x21, 0xF0);
  EXPECT_EQ(pc::PicPendingIrq(), 3);
}

TEST_F(Pic, RequestsAreEdgeTriggered) {
  pc::outp(0x21, 0xE0);
  pc::PicSetLine(4, true);
  pc::PicAcknowledge(4);
  pc::outp(0x20, 0x20);
  pc::PicSetLine(4, true);  // still high: no new edge
  EXPECT_EQ(pc::PicPendingIrq(), -1);
  pc::PicSetLine(4, false);
  pc::PicSetLine(4, true);
  EXPECT_EQ(pc::PicPendingIrq(), 4);
  pc::PicSetLine(4, false);  // withdrawn before it was taken
  EXPECT_EQ(pc::PicPendingIrq(), -1);
}

// Fixed priority: 0, 1, the slave's 8-15 in the place of 2, then 3-7.
TEST_F(Pic, PriorityWithTheSlaveInThePlaceOfIrq2) {
  pc::outp(0x21, 0x00);
  pc::outp(0xA1, 0x00);
  const int raised[] = {7, 15, 3, 9, 1, 0, 5};
  for (int irq : raised) pc::PicSetLine(irq, true);
  const int expected[] = {0, 1, 9, 15, 3, 5, 7};
  const uint8_t vectors[] = {0x08, 0x09, 0x71, 0x77, 0x0B, 0x0D, 0x0F};
  for (int i = 0; i < 7; ++i) {
    ASSERT_EQ(pc::PicPendingIrq(), expected[i]) << "step " << i;
    EXPECT_EQ(pc::PicAcknowledge(expected[i]), vectors[i]);
    if (expected[i] >= 8) pc::outp(0xA0, 0x20);
    pc::outp(0x20, 0x20);
  }
  EXPECT_EQ(pc::PicPendingIrq(), -1);
}

TEST_F(Pic, InServiceLevelsHoldBackTheirOwnAndLowerOnes) {
  pc::outp(0x21, 0x00);
  pc::outp(0xA1, 0x00);
  pc::PicSetLine(4, true);
  pc::PicAcknowledge(4);
  pc::PicSetLine(5, true);
  EXPECT_EQ(pc::PicPendingIrq(), -1);
  pc::PicSetLine(3, true);
  EXPECT_EQ(pc::PicPendingIrq(), 3);
  pc::PicAcknowledge(3);
  // A slave request while the master has IRQ 2 in service waits for the
  // master's EOI, as the BIOS's fully nested mode has it.
  pc::PicSetLine(8, true);
  pc::PicSetLine(8, false);
  pc::PicSetLine(11, true);
  pc::PicAcknowledge(11);
  pc::PicSetLine(8, true);
  pc::outp(0xA0, 0x20);
  EXPECT_EQ(pc::PicPendingIrq(), -1);
  pc::outp(0x20, 0x20);  // ends IRQ 2; IRQ 3 and 4 remain
  EXPECT_EQ(pc::PicPendingIrq(), 8);
}

TEST_F(Pic, SlaveMaskAndCascadeMaskBothGate) {
  pc::PicSetLine(10, true);
  EXPECT_EQ(pc::PicPendingIrq(), -1);  // masked at the slave
  pc::outp(0xA1, 0xFB);
  EXPECT_EQ(pc::PicPendingIrq(), 10);
  pc::outp(0x21, 0xFC);  // the cascade closed at the master
  EXPECT_EQ(pc::PicPendingIrq(), -1);
  EXPECT_EQ(Read(0xA0, kReadIrr), 0x04);
}

TEST_F(Pic, SpecificEoiEndsTheNamedLevel) {
  pc::outp(0x21, 0x00);
  pc::PicSetLine(5, true);
  pc::PicAcknowledge(5);
  pc::PicSetLine(1, true);
  pc::PicAcknowledge(1);
  pc::outp(0x20, 0x65);  // specific EOI, level 5
  EXPECT_EQ(Read(0x20, kReadIsr), 0x02);
}

TEST_F(Pic, InitialisationSetsTheVectorBaseAndClearsTheMask) {
  pc::outp(0x20, 0x11);  // ICW1: cascade, ICW4 follows
  pc::outp(0x21, 0x50);  // ICW2: vectors 50h-57h
  pc::outp(0x21, 0x04);  // ICW3
  pc::outp(0x21, 0x01);  // ICW4
  EXPECT_EQ(pc::inp(0x21), 0x00);
  pc::outp(0x21, 0xEF);  // the next data byte is a mask again
  EXPECT_EQ(pc::inp(0x21), 0xEF);
  pc::PicSetLine(4, true);
  ASSERT_EQ(pc::PicPendingIrq(), 4);
  EXPECT_EQ(pc::PicAcknowledge(4), 0x54);
}

TEST_F(Pic, LineIrq2CannotBeDrivenOrOutOfRange) {
  pc::outp(0x21, 0x00);
  pc::PicSetLine(2, true);
  pc::PicSetLine(16, true);
  pc::PicSetLine(-1, true);
  EXPECT_EQ(pc::PicPendingIrq(), -1);
}

}  // namespace
