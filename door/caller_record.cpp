// The caller record's helpers and the session clock: minutes of the day,
// the deadline and the minutes left, all wrapping at midnight.
#include "door/caller_record.h"

#include <cmath>

#include "pc/clock.h"

std::string FixedText(const std::string& value, size_t width) {
  std::string text = value.substr(0, width);
  text.resize(width, ' ');
  return text;
}

long CurrentSecondOfDay() {
  const long second = static_cast<long>(std::floor(pc::ClockSeconds()));
  return second < 0 ? 0 : second % 86400;
}

int CurrentMinuteOfDay() {
  return static_cast<int>(CurrentSecondOfDay() / 60);
}

std::string ClockHhMm() {
  return std::string(pc::ClockTimeText()).substr(0, 5);
}

int MinutesLeft() {
  const int now = CurrentMinuteOfDay();
  const int deadline = callerRecord.sessionDeadline;
  return now <= deadline ? deadline - now : deadline + 1440 - now;
}

void StartSessionClock() {
  // A negative allowance (a damaged drop file) still gives a minute of the day.
  int deadline = (CurrentMinuteOfDay() + callerRecord.timeAllowed) % 1440;
  if (deadline < 0) deadline += 1440;
  callerRecord.sessionDeadline = deadline;
  callerRecord.minutesLeft = MinutesLeft();
  callerRecord.startTime = ClockHhMm();
}
