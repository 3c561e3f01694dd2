// The door program, for now: start the session and show who the caller is.
#include <string>

#include "door/caller_record.h"
#include "door/door_init.h"
#include "door/local_windows.h"
#include "pc/dos.h"
#include "pc/machine.h"
#include "store/number_text.h"

namespace {

int ShopwickMain(const std::string& commandTail) {
  DoorInit(commandTail);
  const CallerRecord& c = callerRecord;
  WinSetAttribute(MainWindow, ColorAttribute(7, 0));
  WinWrite(MainWindow, "Caller " + c.callerName + ", speed" + NumberText(c.connectSpeed) +
                           ", port" + NumberText(c.comPort) + ", graphics" +
                           NumberText(c.graphics) + ", minutes left" + NumberText(c.minutesLeft) +
                           "\r\n");
  pc::Exit(0);
}

}  // namespace

int main(int argc, char** argv) {
  return pc::RunProgram(ShopwickMain, argc, argv);
}
