// The idle rule: Idle() blocks in poll() when nothing changed, wakes at once
// for a readable source, a wake-up time or a tick, and costs almost no CPU;
// on the manual clock it never blocks but runs the clock on instead.
#include "pc/idle.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <time.h>
#include <unistd.h>

#include <cmath>
#include <string>
#include <thread>

#include "pc/bios.h"
#include "pc/clock.h"
#include "pc/interrupts.h"
#include "pc/line.h"
#include "pc/machine.h"
#include "pc/memory.h"
#include "tests/test_machine.h"

namespace {

double CpuNow() {
  timespec t;
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// Hooks int 1Ch (chaining on) and gives the count of ticks since.
const int& CountTicks() {
  static int ticks;
  static pc::FarPointer previous;
  ticks = 0;
  previous = pc::GetVector(0x1C);
  pc::SetVector(0x1C, pc::RegisterEntry([](pc::Registers& r) {
                  ++ticks;
                  pc::CallFar(previous, r);
                }));
  return ticks;
}

struct Pipe {
  int fds[2];
  Pipe() { EXPECT_EQ(pipe(fds), 0); }
  ~Pipe() {
    close(fds[0]);
    close(fds[1]);
  }
};

std::string received;
void ReadAll(void* context, short) {
  char buffer[64];
  const ssize_t n = read(*static_cast<int*>(context), buffer, sizeof buffer);
  if (n > 0) received.append(buffer, size_t(n));
}

class Idling : public ::testing::Test {
 protected:
  void SetUp() override {
    testsupport::BootTestMachine();  // the manual clock: Idle runs it on instead of waiting
    received.clear();
    id_ = pc::AddPollSource({pipe_.fds[0], POLLIN, ReadAll, &pipe_.fds[0]});
    pc::Idle();  // takes in the change of adding the source
  }
  Pipe pipe_;
  int id_ = 0;
};

TEST_F(Idling, BlocksWhenNothingChangedUntilASourceIsReadable) {
  // A stepped clock with no step: no tick, no time-out, only the byte can
  // bring anything (a block that lasts to its end looks again).
  Pipe steps;
  pc::ClockBoot("12:00:00@fd:" + std::to_string(steps.fds[0]), "");
  pc::NoteActivity();
  pc::Idle();  // only looks
  const int blocksBefore = testsupport::machineProbe.idleBlocks;
  const uint64_t clockBefore = pc::ClockNanos();
  std::thread writer([this] { EXPECT_EQ(write(pipe_.fds[1], "k", 1), 1); });
  const double cpuStart = CpuNow();
  int idles = 0;
  for (; received.empty(); ++idles) pc::Idle();
  const double cpu = CpuNow() - cpuStart;
  writer.join();
  EXPECT_EQ(received, "k");
  EXPECT_EQ(testsupport::machineProbe.idleBlocks, blocksBefore + idles) << "each Idle blocked";
  EXPECT_EQ(pc::ClockNanos(), clockBefore) << "no step: the clock stood still";
  EXPECT_LT(cpu, 0.02 * idles);
}

TEST_F(Idling, ReturnsAtOnceForInputAlreadyThere) {
  ASSERT_EQ(write(pipe_.fds[1], "ab", 2), 2);
  const uint64_t clockBefore = pc::ClockNanos();
  pc::Idle();
  EXPECT_EQ(received, "ab");
  EXPECT_EQ(pc::ClockNanos(), clockBefore) << "something was ready: no running on";
}

TEST_F(Idling, AChangeMakesTheNextIdleOnlyLook) {
  const int blocksBefore = testsupport::machineProbe.idleBlocks;
  pc::NoteActivity();
  pc::Idle();
  EXPECT_EQ(testsupport::machineProbe.idleBlocks, blocksBefore);
  ASSERT_EQ(write(pipe_.fds[1], "x", 1), 1);
  pc::Idle();  // blocks, and the byte wakes it
  EXPECT_EQ(testsupport::machineProbe.idleBlocks, blocksBefore + 1);
  pc::Idle();  // what came in is a change: the program gets a pass to see it
  EXPECT_EQ(testsupport::machineProbe.idleBlocks, blocksBefore + 1);
}

TEST_F(Idling, PollsWithNothingBlockFromTheSecondOnInARow) {
  const int blocksBefore = testsupport::machineProbe.idleBlocks;
  pc::NoteActivity();
  pc::NotePollWithNothing();
  EXPECT_EQ(testsupport::machineProbe.idleBlocks, blocksBefore);
  pc::WakeAt(pc::ClockNanos() + 20 * 1000 * 1000);
  pc::NotePollWithNothing();
  EXPECT_EQ(testsupport::machineProbe.idleBlocks, blocksBefore + 1);
}

// The manual clock runs on from deadline to deadline (a tick comes first
// here) and stops at the time the device asked for, with no real wait.
TEST_F(Idling, WakesAtTheTimeADeviceAskedFor) {
  const uint64_t asked = pc::ClockNanos() + 60 * 1000 * 1000;
  pc::WakeAt(asked);
  int idles = 0;
  while (pc::ClockNanos() < asked) {
    ASSERT_LT(++idles, 4);
    pc::Idle();
  }
  EXPECT_EQ(pc::ClockNanos(), asked);
}

// A program waiting on the manual clock sees it run a tick per wait, with
// every tick delivered, and never waits in real time.
TEST_F(Idling, OnTheManualClockAWaitingProgramSeesTheTicksAtOnce) {
  const int& ticks = CountTicks();
  const double seconds = pc::ClockSeconds();
  for (int i = 0; i < 40; ++i) pc::NotePollWithNothing();
  EXPECT_EQ(ticks, 40);
  EXPECT_NEAR(pc::ClockSeconds() - seconds, 40 / pc::kTicksPerSecond, 0.06);
}

// A loop's quiet time: its waits and key polls sleep through the ticks up
// to it, every one of them delivered on waking, and the loop gets a pass
// when it comes. A device's wake-up time comes first. The pass's own
// changes before its first look keep it; a change after that look, a key
// taken or a plain Idle() ends it, and the wait is a tick's again.
TEST_F(Idling, AQuietTimeSleepsThroughTicksUntilItComes) {
  constexpr uint64_t kSecond = 1000000000;
  enum class Then { Nothing, DeviceWakeUp, OwnChange, ChangeAfterTheLook, KeyTaken, PlainIdle };
  struct Case {
    const char* name;
    Then then;
    uint64_t runsTo;  // from the start, when the wait returns (0: the next tick)
  } cases[] = {
      {"to the quiet time", Then::Nothing, kSecond},
      {"to a device's time", Then::DeviceWakeUp, kSecond / 4},
      {"the pass's own change: to the quiet time", Then::OwnChange, kSecond},
      {"a change after the look: a tick", Then::ChangeAfterTheLook, 0},
      {"a key taken: a tick", Then::KeyTaken, 0},
      {"a plain Idle: a tick", Then::PlainIdle, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const uint64_t start = pc::ClockNanos();
    const uint64_t tick = pc::NextTickNanos() - start;
    pc::QuietUntil(start + kSecond);
    switch (c.then) {
      case Then::DeviceWakeUp:
        pc::WakeAt(start + kSecond / 4);
        break;
      case Then::OwnChange:
        pc::NoteActivity();
        pc::NotePollWithNothing();  // the pass's look: no wait
        break;
      case Then::ChangeAfterTheLook:
        pc::NoteActivity();
        pc::NotePollWithNothing();
        pc::NoteActivity();
        pc::NotePollWithNothing();  // takes the change in
        break;
      case Then::KeyTaken:
        pc::BiosPushKey(0x1E61);
        pc::BiosReadKey();
        pc::NotePollWithNothing();  // takes the change in
        break;
      default:
        break;
    }
    EXPECT_EQ(pc::ClockNanos(), start) << "no wait yet";
    if (c.then == Then::PlainIdle)
      pc::Idle();
    else
      pc::NotePollWithNothing();  // a key poll sleeps too
    EXPECT_EQ(pc::ClockNanos() - start, c.runsTo ? c.runsTo : tick);
    // Every tick slept through has run: the BIOS count is the clock's.
    const uint32_t count = pc::PeekWord(pc::kBiosDataSegment, pc::kBdaTickCount) |
                           uint32_t(pc::PeekWord(pc::kBiosDataSegment, pc::kBdaTickCount + 2))
                               << 16;
    EXPECT_EQ(count, uint32_t(std::floor(pc::ClockSeconds() * pc::kTicksPerSecond)));
    const int blocks = testsupport::machineProbe.idleBlocks;
    pc::IdleQuiet();  // the loop's pass: no wait
    const bool came = c.runsTo == kSecond;
    EXPECT_EQ(testsupport::machineProbe.idleBlocks, blocks + (came ? 0 : 1));
  }
}

// What poll() cannot wait for still gets its looks, however far off the
// loop's quiet time: a serial device's modem lines while such a line is
// wired, and a loop that asks (one waiting out another program's lock). On
// the manual clock the wait runs on no further than the look, and no
// faster than real time (the wait lasts for real: what the look is for
// happens in real time); on a stepped clock with no step left it ends by
// itself, the clock standing still.
pc::Line modemLine;
void IdleTheModemLine(void*) {
  modemLine.carrier = true;
  modemLine.deviceModem = true;  // (reading it turns this off: no device here)
  pc::LineIdle(modemLine);
}
void AskForALook(void*) {
  pc::LookWithin(100'000'000);
}

TEST_F(Idling, WhatPollCannotWaitForGetsItsLooks) {
  struct Case {
    const char* name;
    void (*hook)(void*);
    bool stepped;
    uint64_t look;
  } cases[] = {
      {"a tty's modem lines", IdleTheModemLine, false, 55'000'000},
      {"a tty's modem lines, stepped", IdleTheModemLine, true, 0},
      {"a lock", AskForALook, false, 100'000'000},
      {"a lock, stepped", AskForALook, true, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testsupport::BootTestMachine();
    Pipe steps;
    if (c.stepped) pc::ClockBoot("12:00:00@fd:" + std::to_string(steps.fds[0]), "");
    const int hook = pc::AddIdleHook(c.hook, nullptr);
    pc::NoteActivity();
    pc::Idle();  // only looks
    const uint64_t start = pc::ClockNanos();
    const int endedBefore = testsupport::machineProbe.waitsRanToTheirEnd;
    pc::QuietUntil(start + 60'000'000'000);
    pc::IdleQuiet();
    EXPECT_EQ(pc::ClockNanos() - start, c.look);
    EXPECT_EQ(testsupport::machineProbe.waitsRanToTheirEnd, endedBefore + 1);
    pc::RemoveIdleHook(hook);
  }
  testsupport::BootTestMachine();
}

TEST_F(Idling, DisabledAndRemovedSourcesAreNotWatched) {
  ASSERT_EQ(write(pipe_.fds[1], "z", 1), 1);
  pc::SetPollEvents(id_, 0);
  pc::WakeAt(pc::ClockNanos() + 20 * 1000 * 1000);
  pc::Idle();
  EXPECT_EQ(received, "");
  pc::SetPollEvents(id_, POLLIN);
  pc::RemovePollSource(id_);
  pc::RemovePollSource(id_);  // twice, or a stale id: nothing happens
  pc::WakeAt(pc::ClockNanos() + 20 * 1000 * 1000);
  pc::Idle();
  EXPECT_EQ(received, "");
}

int hookRuns[2];
void CountHook(void* context) {
  ++*static_cast<int*>(context);
}

TEST_F(Idling, HooksRunOnEveryIdleUntilRemoved) {
  hookRuns[0] = hookRuns[1] = 0;
  const int a = pc::AddIdleHook(CountHook, &hookRuns[0]);
  pc::AddIdleHook(CountHook, &hookRuns[1]);
  pc::NoteActivity();
  pc::Idle();
  pc::RemoveIdleHook(a);
  pc::NoteActivity();
  pc::Idle();
  EXPECT_EQ(hookRuns[0], 1);
  EXPECT_EQ(hookRuns[1], 2);
}

TEST_F(Idling, BootForgetsTheSourcesOfTheMachineBefore) {
  ASSERT_EQ(write(pipe_.fds[1], "q", 1), 1);
  testsupport::BootTestMachine();
  pc::WakeAt(pc::ClockNanos() + 20 * 1000 * 1000);
  pc::Idle();
  pc::Idle();
  EXPECT_EQ(received, "");
}

// With the real clock, a loop that only polls sleeps from tick to tick: the
// ticks still come, each after a poll or two (a loop that spun would poll
// thousands of times a tick), however long the host takes to run it.
TEST(IdleRule, APollingLoopSleepsFromTickToTickAndTicksStillCome) {
  testsupport::BootTestMachine();
  pc::SetRealClock();
  const int& ticks = CountTicks();
  int polls = 0;
  while (ticks < 6) {
    pc::NotePollWithNothing();
    ++polls;
  }
  EXPECT_LE(polls, 4 * ticks + 4);
}

}  // namespace
