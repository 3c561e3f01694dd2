// The door as the unit tests and fuzz targets start it: the two windows as
// start-up defines them and a local caller, JOHN SMITH, with an hour left
// at 12:00. No test framework, so the fuzz targets share it.
#pragma once
#include "door/door_state.h"
#include "door/local_windows.h"

namespace testsupport {

inline void SetDoorDefaults() {
  using namespace door;
  WinDefine(kMainWindow, 0, 1, 1, 23, 80);
  WinDefine(kStatusWindow, 0, 24, 1, 25, 80);
  WinAnsiOn(kMainWindow);
  WinAnsiOn(kStatusWindow);
  doorSession.currentWindow = kMainWindow;
  doorSession.dropFileType = "LOCAL";
  doorSession.sysopFullName = "SAM SYSOP";
  callerRecord.callerName = "JOHN SMITH";
  callerRecord.firstName = "JOHN";
  callerRecord.lastName = "SMITH";
  callerRecord.connectSpeed = 1;
  callerRecord.graphics = 1;
  callerRecord.nodeNumber = 1;
  callerRecord.startTime = "12:00";
  callerRecord.sessionDeadline = 780;  // 13:00
  outputState.currentFg = 7;
}

}  // namespace testsupport
