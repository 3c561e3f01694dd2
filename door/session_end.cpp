// The orderly end of a session: the farewell lines, the drop file written
// back for the board, the sharing retries restored, the port closed, and
// the program ended with exit code 0 (or a start-up failure's code); and
// the same write-back when the machine ends a session after the board's
// hang-up.
#include "door/session_end.h"

#include "door/caller_output.h"
#include "door/caller_record.h"
#include "door/door_state.h"
#include "door/dos_services.h"
#include "door/drop_file_writers.h"
#include "door/session_log.h"
#include "pc/com_wiring.h"
#include "pc/dos.h"
#include "pc/machine.h"
#include "pc/sysop_log.h"
#include "serial/com_driver.h"

namespace door {

namespace {

int FarewellColour(int colour, int fallback) {
  return colour == 0 || colour > 15 ? fallback : colour;
}

// False when the file could not be written back: the board finds it as
// it was, and the sysop is told.
bool WriteDropFileBack() {
  GraphicsBack();  // the caller's own, also when the session ends in a capture
  const std::string& type = doorSession.dropFileType;
  try {
    if (type == "PCB14") WritePcbSys14();
    if (type == "PCB121" || type == "PCB122") WritePcbSys12();
    if (type == "DOORSYS") WriteDoorSys();
    if (type == "WILDCAT") WriteCallInfo();
    if (type == "RBBS") WriteDorInfo();
  } catch (const pc::DosError& error) {
    pc::TellSysop(
        "Drop file " + doorSession.dropFilePath +
            " not written back, the board finds it as it was: " + pc::DosErrorMessage(error),
        true);
    return false;
  }
  return true;
}

// False when the drop file could not be written back.
bool WriteBackForBoard() {
  if (doorSession.droppedFileWritten) return true;
  const bool written = WriteDropFileBack();
  doorSession.droppedFileWritten = true;
  if (doorSession.networkMode) SetShareRetry(3, 1);
  return written;
}

// In the exit chain: the machine ended a session that was still running two
// seconds after the board's hang-up signal (a wait that never looked at the
// carrier). It ends as a lost carrier ends it, on the sysop's screen and in
// the drop file; the driver's own clean-up restores the port.
void CloseDoorAfterHangUp() {
  if (!pc::EndedAfterHangUp() || doorSession.droppedFileWritten) return;
  SetLocalColor(12, 0);
  LocalPrint("", true);
  LocalPrint("Carrier Dropped...", true);
  MarkLocalSession();
  WriteBackForBoard();
  doorSession.sessionEnd = "ended by the machine 2 seconds after the board's hang-up";
  LogSessionEnd(1);
}

}  // namespace

void WatchForcedEnd() {
  pc::AtExit(CloseDoorAfterHangUp);
}

void CloseDoor(int exitCode) {
  // After a lost carrier the session is already local: these lines show on
  // the sysop's screen only.
  PrintLine(doorSession.exitMessage,
            {.colour = FarewellColour(doorSession.exitMessageColour, 10), .newlines = 1});
  PrintLine(doorSession.makerNotice,
            {.colour = FarewellColour(doorSession.makerNoticeColour, 13), .newlines = 1});
  // A file error, as a run-time error is; the end is in order all the same.
  if (!WriteBackForBoard() && exitCode == 0) exitCode = 1;
  // After a lost carrier the port is left to the driver's own clean-up.
  if (!IsLocalSession()) serial::ComClose(callerRecord.comPort);
  LogSessionEnd(exitCode);
  pc::Exit(exitCode);
}

}  // namespace door
