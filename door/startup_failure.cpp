// Start-up failures: each message on the local screen, on standard error
// and, with the port open, to the caller; the program's end with its code.
#include "door/startup_failure.h"

#include <cstdio>

#include "door/caller_output.h"
#include "door/door_state.h"
#include "door/local_windows.h"
#include "door/session_end.h"
#include "pc/display.h"
#include "pc/dos.h"
#include "pc/machine.h"

namespace door {

void StartupMessage(const std::string& text, int fg) {
  if (doorSession.portOpen) {
    PrintLine(text, 0, 1, fg);
  } else {
    WinSetAttribute(kMainWindow, ColorAttribute(fg, 0));
    WinWrite(kMainWindow, text + "\r\n");
  }
  if (!pc::DisplayPresent()) {
    std::fputs((text + "\n").c_str(), stderr);
    std::fflush(stderr);
    return;
  }
  // Shown again once the sysop's terminal has its own screen back, so that
  // it stays readable there.
  pc::MessageAfterExit(text);
}

void StartupFailed(int exitCode) {
  if (doorSession.portOpen) CloseDoor(exitCode);
  pc::Exit(exitCode);
}

}  // namespace door
