// The door's records and their reset.
#include "door/door_state.h"

namespace door {

// Defines the six records the door code shares; ResetState puts each back by assigning a freshly
// constructed value over it.
DoorSession doorSession;
CallerRecord callerRecord;
OutputState outputState;
InputState inputState;
LocalWindows localWindows;
StatusShown statusShown;

void ResetState() {
  doorSession = DoorSession();
  callerRecord = CallerRecord();
  outputState = OutputState();
  inputState = InputState();
  localWindows = LocalWindows();
  statusShown = StatusShown();
}

}  // namespace door
