// The program-wide door records, and their reset for tests.
#include "door/door_session.h"

#include "door/caller_output.h"
#include "door/caller_record.h"
#include "door/line_input.h"
#include "door/local_windows.h"

namespace door {

DoorSession doorSession;
CallerRecord callerRecord;

void ResetDoorState() {
  doorSession = DoorSession();
  callerRecord = CallerRecord();
  outputState = OutputState();
  inputState = InputState();
  ResetWindows();
}

}  // namespace door
