// Start-up failures: the message where the sysop sees it (and the caller,
// once the line is open), and an exit code that tells the board's log what
// went wrong.
#pragma once
#include <string>

namespace door {

// Exit codes of a door that could not start. 0 is the orderly end of a
// session and 1 an unexpected file error (a run-time error).
constexpr int kExitBadSetup = 2;    // the command line or the configuration file
constexpr int kExitNoDropFile = 3;  // drop file missing, unreadable, or of no kind the door reads
constexpr int kExitNoPort = 4;      // the caller's port or line cannot be opened

// One line of a start-up message, colour `fg` on black: on the local
// screen; on standard error (at once when there is no local screen, else
// once the program has ended and the terminal shows its own screen again);
// and to the caller when the port is open.
void StartupMessage(const std::string& text, int fg);

// Ends the program with `exitCode`: in order (farewell, drop file written
// back, port closed) when the port is open, else at once.
[[noreturn]] void StartupFailed(int exitCode);

}  // namespace door
