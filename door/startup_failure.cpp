// Start-up failures: each message on the local screen, on standard error
// and, with the port open, to the caller; the program's end with its code.
#include "door/startup_failure.h"

#include <cstdio>
#include <cstdlib>

#include "door/caller_output.h"
#include "door/door_session.h"
#include "door/local_windows.h"
#include "door/session_end.h"
#include "pc/display.h"
#include "pc/dos.h"

namespace {

// Messages shown on a local screen go to standard error only once the
// sysop's terminal has its own screen back, so that they stay readable.
std::string messagesAfterExit;

void PrintMessagesAfterExit() {
  std::fputs(messagesAfterExit.c_str(), stderr);
  std::fflush(stderr);
}

}  // namespace

void StartupMessage(const std::string& text, int fg) {
  if (doorSession.portOpen) {
    PrintLine(text, 0, 1, fg);
  } else {
    WinSetAttribute(MainWindow, ColorAttribute(fg, 0));
    WinWrite(MainWindow, text + "\r\n");
  }
  if (!pc::DisplayPresent()) {
    std::fputs((text + "\n").c_str(), stderr);
    std::fflush(stderr);
    return;
  }
  if (messagesAfterExit.empty()) std::atexit(PrintMessagesAfterExit);
  messagesAfterExit += text + "\n";
}

void StartupFailed(int exitCode) {
  if (doorSession.portOpen) CloseDoor(exitCode);
  pc::Exit(exitCode);
}
