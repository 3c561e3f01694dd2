// The orderly end of every session.
#pragma once

namespace door {

// `exitCode` is 0 for a session; a start-up failure found once the port
// is open ends in order too, with its own code.
[[noreturn]] void CloseDoor(int exitCode = 0);

}  // namespace door
