// The clock and the BIOS timer tick: the tick count following the time of
// day, the midnight flag and date, the 1Ch hook, owed ticks, the settings.
#include "pc/clock.h"

#include <gtest/gtest.h>
#include <time.h>
#include <unistd.h>

#include <cmath>
#include <string>
#include <thread>

#include "pc/idle.h"
#include "pc/interrupts.h"
#include "pc/machine.h"
#include "pc/memory.h"
#include "pc/ports.h"
#include "tests/test_machine.h"

namespace {

uint32_t TickCount() {
  return pc::PeekWord(pc::kBiosDataSegment, pc::kBdaTickCount) |
         uint32_t(pc::PeekWord(pc::kBiosDataSegment, pc::kBdaTickCount + 2)) << 16;
}
uint8_t MidnightFlag() {
  return pc::Peek(pc::kBiosDataSegment, pc::kBdaMidnightFlag);
}
uint32_t Expected(double seconds) {
  return uint32_t(std::floor(seconds * pc::kTicksPerSecond));
}

int hookTicks = 0;
pc::FarPointer previousHook;
void CountingHook(pc::Registers& r) {
  ++hookTicks;
  pc::CallFar(previousHook, r);
}

class Clock : public ::testing::Test {
 protected:
  void SetUp() override {
    testsupport::BootTestMachine();
    hookTicks = 0;
    previousHook = pc::GetVector(0x1C);
    pc::SetVector(0x1C, pc::RegisterEntry(CountingHook));
  }
};

TEST_F(Clock, TestsStartAtNoonAndTheClockStandsStill) {
  EXPECT_EQ(pc::ClockSeconds(), 43200.0);
  EXPECT_EQ(pc::ClockTimeText(), "12:00:00");
  EXPECT_EQ(pc::ClockDateText(), "12-22-2026");
  EXPECT_EQ(TickCount(), Expected(43200));
  EXPECT_EQ(pc::ClockSeconds(), 43200.0);
}

TEST_F(Clock, TicksFollowTheTimeOfDayAndRunTheUserHook) {
  // Steps of every size, including many ticks at once and fractions.
  const double steps[] = {0.01, 0.05, 0.06, 1.0, 0.3, 10.0, 123.456, 3600};
  double now = 43200;
  for (double step : steps) {
    const uint32_t before = TickCount();
    pc::AdvanceClock(step);
    now += step;
    ASSERT_EQ(TickCount(), Expected(now)) << "after " << step;
    EXPECT_EQ(hookTicks, int(TickCount() - Expected(43200)));
    EXPECT_GE(TickCount(), before);
  }
  EXPECT_NEAR(pc::ClockSeconds(), now, 1e-6);
}

TEST_F(Clock, TheTickHandlerEndsItsInterrupt) {
  pc::AdvanceClock(1);
  pc::outp(0x20, 0x0B);
  EXPECT_EQ(pc::inp(0x20), 0x00);  // nothing left in service
}

TEST_F(Clock, MidnightWrapsTheCountSetsTheFlagAndTurnsTheDate) {
  pc::SetManualClock(86399.0, {2026, 12, 31});
  EXPECT_EQ(MidnightFlag(), 0);
  pc::AdvanceClock(0.99);
  EXPECT_GT(TickCount(), 0x1800A0u);
  EXPECT_EQ(MidnightFlag(), 0);
  pc::AdvanceClock(0.02);
  EXPECT_EQ(TickCount(), 0u);
  EXPECT_EQ(MidnightFlag(), 1);
  EXPECT_EQ(pc::ClockDateText(), "01-01-2027");
  EXPECT_EQ(pc::ClockTimeText(), "00:00:00");
  pc::AdvanceClock(86400 + 60);
  EXPECT_EQ(pc::ClockDateText(), "01-02-2027");
  EXPECT_EQ(TickCount(), Expected(60.01));
}

TEST_F(Clock, DateTurnsAtMonthAndLeapYearEnds) {
  struct Case {
    pc::Date day;
    const char* next;
  };
  const Case cases[] = {{{2028, 2, 28}, "02-29-2028"},
                        {{2027, 2, 28}, "03-01-2027"},
                        {{2100 - 1, 12, 31}, "01-01-2100"},
                        {{2026, 4, 30}, "05-01-2026"}};
  for (const Case& c : cases) {
    pc::SetManualClock(86399.5, c.day);
    pc::AdvanceClock(1);
    EXPECT_EQ(pc::ClockDateText(), c.next);
  }
}

TEST_F(Clock, TicksDueWhileInterruptsAreOffComeWhenTheyAreOnAgain) {
  pc::Cli();
  pc::AdvanceClock(1);
  EXPECT_EQ(hookTicks, 0);
  EXPECT_EQ(TickCount(), Expected(43200));
  pc::Sti();
  pc::SafePoint();
  EXPECT_EQ(TickCount(), Expected(43201));
  EXPECT_EQ(hookTicks, int(Expected(43201) - Expected(43200)));
}

TEST_F(Clock, AMaskedTimerLosesItsTicksAsOnThePc) {
  pc::outp(0x21, 0xF9);
  pc::AdvanceClock(1);
  EXPECT_EQ(hookTicks, 0);
  pc::outp(0x21, 0xF8);
  pc::AdvanceClock(0.06);
  EXPECT_EQ(hookTicks, 1);
}

// A hook that takes interrupts again inside the tick (as a serial driver's
// tick poll does) sees each owed tick once, one after the other.
TEST_F(Clock, AHookThatEnablesInterruptsDoesNotNestTicks) {
  static int depth = 0, deepest = 0;
  depth = deepest = 0;
  pc::SetVector(0x1C, pc::RegisterEntry([](pc::Registers& r) {
                  ++hookTicks;
                  deepest = std::max(deepest, ++depth);
                  pc::outp(0x20, 0x20);
                  pc::Sti();
                  pc::inp(0x21);
                  --depth;
                }));
  pc::AdvanceClock(60);
  EXPECT_EQ(deepest, 1);
  EXPECT_EQ(hookTicks, int(Expected(43260) - Expected(43200)));
}

TEST(ClockSettings, StartTimeRateAndDate) {
  testsupport::BootTestMachine();
  pc::ClockBoot("23:59:58@1000", "2026-02-28");
  // At this rate the two seconds to midnight pass in two milliseconds of
  // real time: the date turns while the test looks, with no sleep.
  std::string date = pc::ClockDateText();
  for (long looks = 0; date == "02-28-2026" && looks < 100000000; ++looks)
    date = pc::ClockDateText();
  EXPECT_EQ(date, "03-01-2026");
  pc::ClockBoot("08:30:00", "");
  const double seconds = pc::ClockSeconds();
  EXPECT_GE(seconds, 8 * 3600 + 30 * 60);
  EXPECT_LT(seconds, 8 * 3600 + 30 * 60 + 5);
}

TEST(ClockSettings, UnreadableSettingsLeaveTheRealClock) {
  const char* times[] = {"8:30:00",        "24:00:00",      "12:60:00",       "12:00:00@",
                         "12:00:00@0",     "12:00:00@-2",   "12:00:00x",      "noon",
                         "12:00:00@fd:",   "12:00:00@fd:x", "12:00:00@fd:-1", "12:00:00@fd:3x",
                         "12:00:00@fd:999" /* not open */};
  const char* dates[] = {"2026-2-28", "2026-02-30", "2026-13-01", "26-02-28", "2026-02-28x"};
  timespec now;
  clock_gettime(CLOCK_REALTIME, &now);
  tm local;
  localtime_r(&now.tv_sec, &local);
  const double real = local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec;
  char today[48];
  std::snprintf(today, sizeof today, "%02d-%02d-%04d", local.tm_mon + 1, local.tm_mday,
                local.tm_year + 1900);
  testsupport::BootTestMachine();
  for (const char* t : times) {
    pc::ClockBoot(t, "");
    EXPECT_NEAR(pc::ClockSeconds(), real, 5) << t;
  }
  for (const char* d : dates) {
    pc::ClockBoot("", d);
    EXPECT_EQ(pc::ClockDateText(), today) << d;
  }
}

TEST(ClockSettings, AManualClockStartsAtTheSettingsTimeAndDate) {
  pc::Settings s;
  s.clock = "23:00:00";
  s.date = "2027-06-01";
  testsupport::BootTestMachine(s);
  EXPECT_EQ(pc::ClockTimeText(), "23:00:00");
  EXPECT_EQ(pc::ClockDateText(), "06-01-2027");
  const uint64_t now = pc::ClockNanos();
  EXPECT_GT(pc::NextTickNanos(), now);
  EXPECT_EQ(pc::ClockNanos(), now);  // held still
}

// PC_CLOCK=HH:MM:SS@fd:N: an idle machine runs on only as far as the steps
// written to N allow (whole lines; others left out), waits for the next
// with none left, and runs on freely once the steps end.
TEST(ClockSettings, SteppedClockRunsOnOnlyAsFarAsItsSteps) {
  int steps[2];
  ASSERT_EQ(pipe(steps), 0);
  pc::Settings s;
  s.clock = "10:00:00@fd:" + std::to_string(steps[0]);
  testsupport::BootTestMachine(s);
  ASSERT_TRUE(pc::ClockIsManual());
  const uint64_t start = pc::ClockNanos();
  const std::string first = "2.5\nsoon\n0.";
  ASSERT_EQ(write(steps[1], first.data(), first.size()), ssize_t(first.size()));
  pc::WakeAt(start + 60'000'000'000);  // a deadline far beyond the steps
  for (int i = 0; i < 200 && pc::ClockNanos() < start + 2'500'000'000; ++i) pc::Idle();
  EXPECT_EQ(pc::ClockNanos(), start + 2'500'000'000u) << "as far as 2.5 s, the rest not a line yet";
  std::thread stepper([&] { EXPECT_EQ(write(steps[1], "5\n", 2), 2); });
  while (pc::ClockNanos() < start + 3'000'000'000) pc::Idle();  // the next waits for the step
  stepper.join();
  EXPECT_EQ(pc::ClockNanos(), start + 3'000'000'000u) << "0.5 s more";
  close(steps[1]);
  for (int i = 0; i < 2000 && pc::ClockNanos() < start + 60'000'000'000; ++i) pc::Idle();
  EXPECT_EQ(pc::ClockNanos(), start + 60'000'000'000u) << "no more steps: as far as it likes";
  close(steps[0]);
}

}  // namespace
