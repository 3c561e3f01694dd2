// Start-up failures: the message where the sysop and the caller see it,
// and an exit code that tells the board's log what went wrong.
#pragma once
#include <string>

namespace door {

// Exit codes of a door that could not start. 0 is the orderly end of a
// session and 1 an unexpected file error (a run-time error).
constexpr int kExitBadSetup = 2;    // the command line or the configuration file
constexpr int kExitNoDropFile = 3;  // drop file missing, unreadable, or of no kind the door reads
constexpr int kExitNoPort = 4;      // the caller's port or line cannot be opened

// One line of a start-up message, colour `fg` on black: to the caller
// when his line is known (the session's port, else the line -COM, the
// DOOR32.SYS handle or standard input and output give, opened for the
// messages at the first one), on the local screen, on standard error
// unless that is the caller's line (at once when there is no local screen,
// else once the program has ended and the terminal shows its own screen
// again), and in the sysop's log.
void StartupMessage(const std::string& text, int fg);

// Ends the program with `exitCode`. A caller who was told gets a key or
// 10 seconds of door time to read it first; then the end is in order
// (farewell, drop file written back, port closed) when the session's port
// is open, else at once.
[[noreturn]] void StartupFailed(int exitCode);

}  // namespace door
