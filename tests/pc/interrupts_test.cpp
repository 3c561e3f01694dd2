// Vectors, entry points, chaining, the interrupt flag and the delivery of
// PIC requests at safe points (priority, nesting after Sti, EOI).
#include "pc/interrupts.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pc/machine.h"
#include "pc/memory.h"
#include "pc/pic.h"
#include "pc/ports.h"
#include "tests/test_machine.h"

namespace {

// Installs handlers on a freshly booted test machine, triggers them, and checks the trace they
// leave. Handlers receive only the registers, so they report through file-level variables:
// software handlers append to seen, hardware ones to order, and the fixtures clear the list their
// tests read. A request raised with PicSetLine waits until the interrupt flag is set and a safe
// point is reached. Its handler then holds back that level and lower ones until it sends an EOI.
std::vector<std::string> seen;
pc::FarPointer saved;

void First(pc::Registers& r) {
  seen.push_back("first ax=" + std::to_string(r.ax));
}
// Needs saved filled before the vector is pointed here: read afterwards, the vector would give
// this function's own address and the chain would never end.
void Second(pc::Registers& r) {
  seen.push_back("second");
  r.bx = 0x1234;
  pc::CallFar(saved, r);
}

class Interrupts : public ::testing::Test {
 protected:
  void SetUp() override {
    testsupport::BootTestMachine();
    seen.clear();
  }
};

TEST_F(Interrupts, EntryPointsAreStableFarAddressesOutsideSegmentZero) {
  const pc::FarPointer a = pc::RegisterEntry(First);
  const pc::FarPointer b = pc::RegisterEntry(Second);
  EXPECT_NE(a.segment, 0);
  EXPECT_NE(b.segment, 0);
  EXPECT_NE(a, b);
  EXPECT_EQ(pc::RegisterEntry(First), a);
  testsupport::BootTestMachine();
  EXPECT_EQ(pc::RegisterEntry(First), a);
}

TEST_F(Interrupts, VectorTableIsTheFirstKilobyteOfMemory) {
  // Vector n lies at n * 4 in segment 0, so 0x61 has its offset word at 0x184 and its segment word
  // at 0x186. FarPointer lists the segment first, the reverse of memory.
  pc::SetVector(0x61, {0xABCD, 0x1234});
  EXPECT_EQ(pc::PeekWord(0, 0x61 * 4), 0x1234);      // offset first
  EXPECT_EQ(pc::PeekWord(0, 0x61 * 4 + 2), 0xABCD);  // then segment
  pc::PokeWord(0, 0x62 * 4, 0x0010);
  pc::PokeWord(0, 0x62 * 4 + 2, 0xF00D);
  EXPECT_EQ(pc::GetVector(0x62), (pc::FarPointer{0xF00D, 0x0010}));
}

TEST_F(Interrupts, AHookChainsToTheHandlerItReplaced) {
  pc::SetVector(0x60, pc::RegisterEntry(First));
  saved = pc::GetVector(0x60);
  pc::SetVector(0x60, pc::RegisterEntry(Second));
  pc::Registers r;
  r.ax = 7;
  pc::Int(0x60, r);
  EXPECT_EQ(seen, (std::vector<std::string>{"second", "first ax=7"}));
  EXPECT_EQ(r.bx, 0x1234);  // registers pass down the chain and back
}

TEST_F(Interrupts, AnAddressNoHandlerOwnsIsAnIret) {
  pc::Registers r;
  r.ax = 5;
  pc::CallFar({0, 0}, r);
  pc::CallFar({0x1234, 0x5678}, r);
  pc::SetVector(0x66, {0, 0});
  pc::Int(0x66, r);
  EXPECT_EQ(r.ax, 5);
}

TEST_F(Interrupts, SoftwareInterruptRunsWithTheFlagClearAndRestoresIt) {
  // Static because a lambda used as a handler can capture nothing, and true at first so that a
  // handler that never ran fails the check.
  static bool flagInside = true;
  pc::SetVector(0x60,
                pc::RegisterEntry([](pc::Registers&) { flagInside = pc::InterruptsEnabled(); }));
  pc::Registers r;
  pc::Int(0x60, r);
  EXPECT_FALSE(flagInside);
  EXPECT_TRUE(pc::InterruptsEnabled());
  pc::Cli();
  // Entered with the flag clear, Int must leave it clear: it restores the caller's state rather
  // than simply enabling interrupts.
  pc::Int(0x60, r);
  EXPECT_FALSE(pc::InterruptsEnabled());
  pc::Sti();
}

// --- Hardware interrupts ------------------------------------------------------

std::vector<int> order;
bool flagInHandler = true;

void EndOfInterrupt(int irq) {
  // IRQ 8-15 reach the master through its IRQ 2, so both controllers hold a level in service and
  // each needs its own EOI.
  if (irq >= 8) pc::outp(0xA0, 0x20);
  pc::outp(0x20, 0x20);
}

template <int Irq>
void IrqHandler(pc::Registers&) {
  flagInHandler = pc::InterruptsEnabled();
  order.push_back(Irq);
  pc::PicSetLine(Irq, false);
  EndOfInterrupt(Irq);
}

// IRQ 4's handler lets higher-priority requests in before it ends.
void NestingHandler(pc::Registers&) {
  order.push_back(4);
  pc::PicSetLine(4, false);
  pc::PicSetLine(3, true);  // IRQ 3 ranks above IRQ 4
  pc::Sti();
  pc::inp(0x21);  // a safe point: IRQ 3 is taken here
  // Marks the resumption: IRQ 3 has already sent its own EOI, so the one below ends IRQ 4.
  order.push_back(-4);
  EndOfInterrupt(4);
}

class HardwareInterrupts : public Interrupts {
 protected:
  void SetUp() override {
    Interrupts::SetUp();
    order.clear();
    pc::SetVector(0x0B, pc::RegisterEntry(IrqHandler<3>));
    pc::SetVector(0x0C, pc::RegisterEntry(IrqHandler<4>));
    pc::SetVector(0x0D, pc::RegisterEntry(IrqHandler<5>));
    pc::SetVector(0x72, pc::RegisterEntry(IrqHandler<10>));
    // A set bit masks its IRQ. IRQ 2 has to be open as well, or IRQ 10 could not get through from
    // the slave.
    pc::outp(0x21, 0xC0);  // IRQ 0-5 open
    pc::outp(0xA1, 0xFB);  // IRQ 10 open
  }
};

TEST_F(HardwareInterrupts, TakenAtTheNextSafePointWithTheFlagClearInside) {
  pc::Cli();
  pc::PicSetLine(4, true);
  pc::inp(0x21);
  EXPECT_TRUE(order.empty());
  pc::Sti();
  EXPECT_TRUE(order.empty());  // Sti alone is no safe point
  pc::SafePoint();
  EXPECT_EQ(order, (std::vector<int>{4}));
  EXPECT_FALSE(flagInHandler);
  EXPECT_TRUE(pc::InterruptsEnabled());
}

TEST_F(HardwareInterrupts, PendingRequestsRunInPriorityOrder) {
  pc::Cli();
  for (int irq : {5, 10, 4, 3}) pc::PicSetLine(irq, true);
  pc::Sti();
  pc::SafePoint();
  EXPECT_EQ(order, (std::vector<int>{10, 3, 4, 5}));  // the slave sits at IRQ 2
}

TEST_F(HardwareInterrupts, AHandlerThatEnablesInterruptsIsInterruptedByAHigherOne) {
  pc::SetVector(0x0C, pc::RegisterEntry(NestingHandler));
  pc::PicSetLine(4, true);
  pc::SafePoint();
  EXPECT_EQ(order, (std::vector<int>{4, 3, -4}));
}

TEST_F(HardwareInterrupts, AHandlerWithoutEoiHoldsBackItsLevelAndLowerOnes) {
  static int runs = 0;
  runs = 0;
  pc::SetVector(0x0B, pc::RegisterEntry([](pc::Registers&) {
                  ++runs;
                  pc::PicSetLine(3, false);
                }));
  pc::PicSetLine(3, true);
  pc::PicSetLine(4, true);
  pc::SafePoint();
  EXPECT_EQ(runs, 1);
  EXPECT_TRUE(order.empty());
  pc::PicSetLine(3, true);
  pc::SafePoint();
  EXPECT_EQ(runs, 1);
  // Level 3 is freed and the waiting request runs within this port write, without a SafePoint
  // call. That run sends no EOI either, so IRQ 4 still waits.
  pc::outp(0x20, 0x20);  // the EOI, late
  EXPECT_EQ(runs, 2);
}

}  // namespace
