// The session's answers on the caller's line, handed to the machine once.
#include "door/caller_line.h"

#include "door/door_state.h"
#include "pc/line_choice.h"

namespace door {

void HandOverCallerLine(int port) {
  DoorSession& s = doorSession;
  if (s.lineHandedOver || s.preflight || port == 0) return;
  s.lineHandedOver = true;
  pc::ChoosePortLine({port, s.comOption, s.lineHandle, s.lineTelnet});
}

bool CallerLineGiven() {
  return !doorSession.comOption.empty() || (!doorSession.preflight && pc::StdioIsLine());
}

}  // namespace door
