// The orderly end of every session.
#pragma once

namespace door {

// `exitCode` is 0 for a session; a start-up failure found once the port
// is open ends in order too, with its own code. A drop file that cannot be
// written back makes an exit code of 0 a 1.
[[noreturn]] void CloseDoor(int exitCode = 0);

// Once the session has its port: should the machine end the program after
// the board's hang-up before CloseDoor has written the drop file back, the
// program's end writes it back all the same.
void WatchForcedEnd();

}  // namespace door
