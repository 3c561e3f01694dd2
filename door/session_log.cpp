// The session's start and end in the sysop's log.
#include "door/session_log.h"

#include <string>

#include "door/caller_record.h"
#include "door/door_state.h"
#include "pc/sysop_log.h"
#include "text/trim.h"

namespace door {

namespace {

// A local session returns before any port field is read. Otherwise a portRate of 0 falls back to
// the caller's connectSpeed: port 2, rate 0 and speed 2400 give "COM2 at 2400 bit/s".
std::string LineText() {
  if (IsLocalSession()) return "a local session";
  std::string line =
      "COM" + std::to_string(callerRecord.comPort) + " at " +
      std::to_string(doorSession.portRate != 0 ? doorSession.portRate : callerRecord.connectSpeed) +
      " bit/s";
  // The option wins when both are set. Handle 0 counts as a handle; only a negative one adds
  // nothing.
  if (!doorSession.comOption.empty())
    line += " on " + doorSession.comOption;
  else if (doorSession.lineHandle >= 0)
    line += " on the drop file's handle " + std::to_string(doorSession.lineHandle);
  return line;
}

}  // namespace

void LogSessionStart() {
  // Set before the first LogEvent here, so that the start line already carries the node.
  pc::SetLogNode(callerRecord.nodeNumber);
  std::string dropFile =
      doorSession.dropFileType == "LOCAL"
          ? "no drop file"
          : "drop file " + doorSession.dropFilePath + " (" + doorSession.dropFileType + ")";
  pc::LogEvent("Session start: " + text::TrimRight(callerRecord.callerName) + ", " + dropFile +
               ", " + LineText());
}

void LogSessionEnd(int exitCode) {
  // A reason already set stands whatever the exit code is.
  std::string how = doorSession.sessionEnd;
  if (how.empty()) how = exitCode != 0 ? "a start-up failure" : "the door was closed";
  pc::LogEvent("Session end: " + how + ", exit code " + std::to_string(exitCode));
}

}  // namespace door
