// The session in the sysop's log: a line when it starts (the caller, the
// drop file, the line) and one when it ends (how, and the exit code).
#pragma once

namespace door {

// Once the caller is known; sets the node the log's lines name.
void LogSessionStart();
// From CloseDoor: how the session ended (doorSession.sessionEnd; a
// start-up failure when nothing set it and `exitCode` is not 0).
void LogSessionEnd(int exitCode);

}  // namespace door
