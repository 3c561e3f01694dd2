// The idle rule: Idle() blocks in poll() when nothing changed, wakes at once
// for a readable source, a wake-up time or a tick, and costs almost no CPU.
#include "pc/idle.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>

#include "pc/clock.h"
#include "pc/interrupts.h"
#include "pc/machine.h"

namespace {

double Now() {
  timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return t.tv_sec + t.tv_nsec * 1e-9;
}
double CpuNow() {
  timespec t;
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return t.tv_sec + t.tv_nsec * 1e-9;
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
    pc::BootForTest();  // the clock stands still: no tick wakes Idle
    received.clear();
    id_ = pc::AddPollSource({pipe_.fds[0], POLLIN, ReadAll, &pipe_.fds[0]});
    pc::Idle();  // takes in the change of adding the source
  }
  Pipe pipe_;
  int id_ = 0;
};

TEST_F(Idling, BlocksWhenNothingChangedUntilASourceIsReadable) {
  std::thread writer([this] {
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    EXPECT_EQ(write(pipe_.fds[1], "k", 1), 1);
  });
  const double start = Now(), cpuStart = CpuNow();
  pc::Idle();
  const double waited = Now() - start, cpu = CpuNow() - cpuStart;
  writer.join();
  EXPECT_EQ(received, "k");
  EXPECT_GE(waited, 0.1);
  EXPECT_LT(waited, 0.9);  // woken by the byte, not by the longest block
  EXPECT_LT(cpu, 0.02);
}

TEST_F(Idling, ReturnsAtOnceForInputAlreadyThere) {
  ASSERT_EQ(write(pipe_.fds[1], "ab", 2), 2);
  const double start = Now();
  pc::Idle();
  EXPECT_EQ(received, "ab");
  EXPECT_LT(Now() - start, 0.5);
}

TEST_F(Idling, AChangeMakesTheNextIdleOnlyLook) {
  const int blocksBefore = pc::IdleBlocksForTest();
  pc::NoteActivity();
  pc::Idle();
  EXPECT_EQ(pc::IdleBlocksForTest(), blocksBefore);
  ASSERT_EQ(write(pipe_.fds[1], "x", 1), 1);
  pc::Idle();  // blocks, and the byte wakes it
  EXPECT_EQ(pc::IdleBlocksForTest(), blocksBefore + 1);
  pc::Idle();  // what came in is a change: the program gets a pass to see it
  EXPECT_EQ(pc::IdleBlocksForTest(), blocksBefore + 1);
}

TEST_F(Idling, PollsWithNothingBlockFromTheSecondOnInARow) {
  const int blocksBefore = pc::IdleBlocksForTest();
  pc::NoteActivity();
  pc::NotePollWithNothing();
  EXPECT_EQ(pc::IdleBlocksForTest(), blocksBefore);
  pc::WakeAt(pc::MonotonicNanos() + 20 * 1000 * 1000);
  pc::NotePollWithNothing();
  EXPECT_EQ(pc::IdleBlocksForTest(), blocksBefore + 1);
}

TEST_F(Idling, WakesAtTheTimeADeviceAskedFor) {
  const double start = Now();
  pc::WakeAt(pc::MonotonicNanos() + 60 * 1000 * 1000);
  pc::Idle();
  const double waited = Now() - start;
  EXPECT_GE(waited, 0.055);
  EXPECT_LT(waited, 0.9);
}

TEST_F(Idling, DisabledAndRemovedSourcesAreNotWatched) {
  ASSERT_EQ(write(pipe_.fds[1], "z", 1), 1);
  pc::SetPollEvents(id_, 0);
  pc::WakeAt(pc::MonotonicNanos() + 20 * 1000 * 1000);
  pc::Idle();
  EXPECT_EQ(received, "");
  pc::SetPollEvents(id_, POLLIN);
  pc::RemovePollSource(id_);
  pc::RemovePollSource(id_);  // twice, or a stale id: nothing happens
  pc::WakeAt(pc::MonotonicNanos() + 20 * 1000 * 1000);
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
  pc::BootForTest();
  pc::WakeAt(pc::MonotonicNanos() + 20 * 1000 * 1000);
  pc::Idle();
  pc::Idle();
  EXPECT_EQ(received, "");
}

// With the real clock, a loop that only polls sleeps from tick to tick: the
// ticks still come, and the CPU is hardly used.
TEST(IdleRule, APollingLoopCostsAlmostNoCpuAndTicksStillCome) {
  pc::BootForTest();
  pc::SetRealClock();
  static int ticks = 0;
  ticks = 0;
  static pc::FarPointer previous;
  previous = pc::GetVector(0x1C);
  pc::SetVector(0x1C, pc::RegisterEntry([](pc::Registers& r) {
                  ++ticks;
                  pc::CallFar(previous, r);
                }));
  const double start = Now(), cpuStart = CpuNow();
  while (Now() - start < 0.4) pc::NotePollWithNothing();
  const double cpu = CpuNow() - cpuStart;
  EXPECT_GE(ticks, 5);
  EXPECT_LT(cpu, 0.02);  // 5% of the time at most; in practice far less
}

}  // namespace
