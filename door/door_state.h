// The door's records, one each for the whole program, and their reset.
#pragma once
#include "door/caller_output.h"
#include "door/caller_record.h"
#include "door/door_init.h"
#include "door/line_input.h"
#include "door/local_windows.h"
#include "door/status_line.h"

namespace door {

extern DoorSession doorSession;
extern CallerRecord callerRecord;
extern OutputState outputState;
extern InputState inputState;
extern LocalWindows localWindows;
extern StatusShown statusShown;

// Every door record back to its state at program start (tests). The serial
// driver below has a reset of its own.
void ResetState();

}  // namespace door
