// The sysop's two-row status line and the time warnings.
#pragma once
#include <cstdint>
#include <string>

namespace door {

// What the rows were last drawn from, and the cells the drawing left. With
// the same inputs and the same cells a redraw would change nothing.
struct StatusShown {
  bool drawn = false;
  bool networkMode = false;
  int16_t nodeNumber = 0, printerFlag = 0, pageBell = 0, callerAlarm = 0, graphics = 0;
  int16_t exitAfterCall = 0, sysopNext = 0;
  int32_t connectSpeed = 0;
  int minutesLeft = 0;
  long minuteOfDay = 0;
  std::string callerName, programName, programVersion, startTime;
  std::string cells;
};

void ShowStatusLine();
void CheckTimeWarnings(int minutes);

}  // namespace door
