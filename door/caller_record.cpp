// The caller record's helpers and the session clock: minutes of the day,
// the deadline and the minutes left, all wrapping at midnight.
#include "door/caller_record.h"

#include <algorithm>
#include <cmath>

#include "door/door_state.h"
#include "pc/clock.h"

namespace door {

bool IsLocalSession() {
  return callerRecord.connectSpeed == 1;
}

void MarkLocalSession() {
  callerRecord.connectSpeed = 1;
}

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
  // The deadline is a minute of the day, so it can lie at most 1439 minutes
  // ahead: a board that allows a whole day or more (sysops often get 9999)
  // must not wrap round to no time at all. A negative allowance (a damaged
  // drop file) gives none.
  int allowed = std::clamp<int>(callerRecord.timeAllowed, 0, 1439);
  int deadline = (CurrentMinuteOfDay() + allowed) % 1440;
  callerRecord.sessionDeadline = deadline;
  callerRecord.minutesLeft = MinutesLeft();
  callerRecord.startTime = ClockHhMm();
}

}  // namespace door
