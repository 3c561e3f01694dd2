// The driver at program end: the clean-up once on every way out, programs
// started from the door (the sysop's DOS shell) ending without it, and the
// guard of the timer-tick vector.
#include <gtest/gtest.h>

#include <functional>

#include "pc/dos.h"
#include "serial/com_state.h"
#include "tests/serial/serial_fixture.h"

using namespace serial;

namespace {

using serialtest::SerialTest;

// DOS as the driver finds it below itself. Exec (4Bh) runs a "program"
// that starts CX programs of its own, sets vector 1Ch when SI is 1, and
// ends through 21h 4Ch as DOS shows a child's end; DX = DEADh makes the
// exec fail as with no sysop terminal. Everything else goes to the
// machine's DOS.
pc::FarPointer machineDos;
int runningChildren = 0;
int childEnds = 0;

void FakeDos(pc::Registers& regs) {
  if (regs.ah() == 0x4B) {
    if (regs.dx == 0xDEAD) {
      regs.carry = true;
      regs.ax = 2;
      return;
    }
    ++runningChildren;
    for (int i = 0; i < regs.cx; ++i) {
      pc::Registers child;
      child.ax = 0x4B00;
      pc::Int(0x21, child);
    }
    if (regs.si == 1) {
      pc::Registers set;
      set.ax = 0x251C;
      set.ds = 0x1234;
      set.dx = 0x5678;
      pc::Int(0x21, set);
    }
    pc::Registers end;
    end.ax = 0x4C00;
    pc::Int(0x21, end);
    --runningChildren;
    regs.carry = false;
    return;
  }
  if (regs.ah() == 0x4C && runningChildren > 0) {
    ++childEnds;
    return;
  }
  pc::CallFar(machineDos, regs);
}

class Lifecycle : public SerialTest {
 protected:
  void SetUp() override {
    SerialTest::SetUp();
    machineDos = pc::GetVector(0x21);
    pc::SetVector(0x21, pc::RegisterEntry(FakeDos));
    dos_ = pc::GetVector(0x21);
    runningChildren = childEnds = 0;
    com1.Attach(0x3F8, 4);
    pc::outp(0x3FC, 0x01);  // the board left DTR up
    irqVector_ = pc::GetVector(0x0C);
    tick_ = pc::GetVector(0x1C);
    ASSERT_EQ(Open(1), kComOk);
  }

  static bool EndsTheProgram(const std::function<void()>& wayOut) {
    try {
      wayOut();
    } catch (const pc::ProgramEnd&) {
      return true;
    }
    return false;
  }
  void ExpectCleanedUp(const char* how) {
    EXPECT_EQ(pc::GetVector(0x0C), irqVector_) << how;
    EXPECT_EQ(pc::GetVector(0x1C), tick_) << how;
    EXPECT_EQ(pc::GetVector(0x21), dos_) << how;
    EXPECT_EQ(pc::inp(0x3FC), 0x01) << how;
    EXPECT_NE(pc::inp(0x21) & 0x10, 0) << how << ": IRQ 4 masked";
  }
  void ExpectStillInstalled() {
    EXPECT_EQ(pc::GetVector(0x0C), pc::RegisterEntry(ComIrqHandler(4)));
    EXPECT_NE(pc::GetVector(0x21), dos_);
    EXPECT_EQ(InCount(1), 0) << "the port is still open";
  }
  static void DosCall(uint16_t ax, uint16_t cx = 0, uint16_t dx = 0, uint16_t si = 0) {
    pc::Registers regs;
    regs.ax = ax;
    regs.cx = cx;
    regs.dx = dx;
    regs.si = si;
    pc::Int(0x21, regs);
  }

  pc::FarPointer irqVector_, tick_, dos_;
};

TEST_F(Lifecycle, CleanUpRunsOnceOnEveryWayOut) {
  struct Way {
    const char* how;
    std::function<void()> out;
  };
  const Way ways[] = {
      {"int 21h 4Ch", [] { pc::Exit(3); }},
      {"int 21h 00h", [] { DosCall(0x0000); }},
      {"int 20h",
       [] {
         pc::Registers regs;
         pc::Int(0x20, regs);
       }},
      {"the exit chain (a return from main)", [] { pc::Shutdown(); }},
  };
  for (const Way& way : ways) {
    if (&way != &ways[0]) SetUp();
    EndsTheProgram(way.out);
    ExpectCleanedUp(way.how);
    // Whatever happens to the machine after the clean-up stays: a second
    // run finds nothing left to undo.
    pc::outp(0x3FC, 0x05);
    pc::SetVector(0x0C, {0x1111, 0x2222});
    pc::Shutdown();
    EXPECT_EQ(pc::inp(0x3FC), 0x05) << way.how;
    EXPECT_EQ(pc::GetVector(0x0C), (pc::FarPointer{0x1111, 0x2222})) << way.how;
  }
}

TEST_F(Lifecycle, ProgramsStartedFromTheDoorEndWithoutTheCleanUp) {
  DosCall(0x4B00, 2);  // a shell that runs two commands
  EXPECT_EQ(childEnds, 3);
  ExpectStillInstalled();
  DosCall(0x4B00);
  ExpectStillInstalled();
  EXPECT_TRUE(EndsTheProgram([] { pc::Exit(0); }));
  ExpectCleanedUp("the door's own end");
}

TEST_F(Lifecycle, AProgramThatCouldNotStartDoesNotHideTheDoorsEnd) {
  DosCall(0x4B00, 0, 0xDEAD);
  ExpectStillInstalled();
  EXPECT_TRUE(EndsTheProgram([] { pc::Exit(0); }));
  ExpectCleanedUp("after a failed exec");
}

TEST_F(Lifecycle, TheDoorCannotTakeTheTimerTickAwayFromTheDriver) {
  pc::FarPointer driverTick = pc::GetVector(0x1C);
  ASSERT_NE(driverTick, tick_);
  DosCall(0x251C, 0, 0x5678);
  EXPECT_EQ(pc::GetVector(0x1C), driverTick);
  DosCall(0x251B, 0, 0x5678);
  EXPECT_EQ(pc::GetVector(0x1B).offset, 0x5678) << "other vectors are set";
  DosCall(0x4B00, 0, 0, 1);  // a started program sets it: let through
  EXPECT_EQ(pc::GetVector(0x1C), (pc::FarPointer{0x1234, 0x5678}));
}

}  // namespace
