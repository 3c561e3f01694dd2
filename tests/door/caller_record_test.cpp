// The caller record's clock: minutes of the day, MinutesLeft across
// midnight, starting the session clock, and fixed-width texts.
#include "door/caller_record.h"

#include <gtest/gtest.h>

#include "door/door_state.h"
#include "pc/clock.h"
#include "pc/machine.h"
#include "tests/test_machine.h"

using namespace door;

namespace {

double At(int hour, int minute, int second = 0) {
  return hour * 3600.0 + minute * 60 + second;
}

class SessionClock : public ::testing::Test {
 protected:
  void SetUp() override {
    testsupport::BootTestMachine();
    door::ResetState();
  }
  void TearDown() override { door::ResetState(); }
};

TEST_F(SessionClock, MinutesLeftAcrossMidnight) {
  struct Case {
    int deadline;
    double now;
    int left;
  } cases[] = {
      {10, At(23, 50), 20},     // the deadline lies after midnight
      {600, At(10, 0), 0},      // the deadline minute itself
      {600, At(10, 0, 59), 0},  // still the deadline minute
      {600, At(10, 1), 1439},   // a minute past: the next day's deadline
      {600, At(9, 0), 60},     {0, At(0, 0), 0},       {1439, At(0, 0), 1439},
      {0, At(23, 59, 59), 1},  {700, At(12, 0), 1420},
  };
  for (const auto& c : cases) {
    pc::SetManualClock(c.now);
    callerRecord.sessionDeadline = c.deadline;
    EXPECT_EQ(MinutesLeft(), c.left) << c.deadline << " at " << c.now;
  }
}

TEST_F(SessionClock, ClockUnits) {
  pc::SetManualClock(At(9, 5, 30) + 0.75);
  EXPECT_EQ(CurrentSecondOfDay(), 9 * 3600 + 5 * 60 + 30);
  EXPECT_EQ(CurrentMinuteOfDay(), 545);
  EXPECT_EQ(ClockHhMm(), "09:05");
}

TEST_F(SessionClock, StartSessionClock) {
  struct Case {
    double now;
    int allowed;
    int deadline, left;
    const char* start;
  } cases[] = {
      {At(12, 0), 500, 1220, 500, "12:00"},
      {At(23, 30), 60, 30, 60, "23:30"},  // wraps at midnight
      {At(8, 15, 40), 0, 495, 0, "08:15"},
      {At(12, 0), 9999, 719, 1439, "12:00"},  // a day or more: as much as a day holds
      {At(12, 0), -5, 720, 0, "12:00"},       // a damaged allowance gives none
  };
  for (const auto& c : cases) {
    pc::SetManualClock(c.now);
    callerRecord.timeAllowed = static_cast<int16_t>(c.allowed);
    StartSessionClock();
    EXPECT_EQ(callerRecord.sessionDeadline, c.deadline) << c.start;
    EXPECT_EQ(callerRecord.minutesLeft, c.left) << c.start;
    EXPECT_EQ(callerRecord.startTime, c.start);
  }
}

TEST_F(SessionClock, MinutesLeftCountsDownWithTheClock) {
  pc::SetManualClock(At(23, 58));
  callerRecord.timeAllowed = 3;
  StartSessionClock();
  EXPECT_EQ(callerRecord.sessionDeadline, 1);
  pc::AdvanceClock(60);
  EXPECT_EQ(MinutesLeft(), 2);
  pc::AdvanceClock(120);
  EXPECT_EQ(MinutesLeft(), 0);
}

TEST(FixedText, PadsAndCuts) {
  EXPECT_EQ(FixedText("abc", 5), "abc  ");
  EXPECT_EQ(FixedText("abcdef", 3), "abc");
  EXPECT_EQ(FixedText("", 2), "  ");
  EXPECT_EQ(FixedText("abc", 0), "");
}

}  // namespace
