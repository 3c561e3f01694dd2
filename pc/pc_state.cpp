// The machine's one reset: each piece's record, in an order where nothing
// is given back to a piece already reset (lines before the idle list they
// sit in, the terminal before the poll sources).
#include "pc/pc_state.h"

#include "pc/com_wiring.h"
#include "pc/devices.h"
#include "pc/idle.h"
#include "pc/interrupts.h"
#include "pc/memory.h"
#include "pc/ports.h"

namespace pc {

void ResetState() {
  ComWiringReset();
  FilesReset();
  DisplayReset();
  IdleReset();
  UnmapAllPorts();
  MemoryReset();
  InterruptsReset();
  PicReset();
  SpeakerReset();
  VideoBiosReset();
  KeyboardReset();
  DosReset();
  SysopLogReset();
  LineChoiceReset();
  MachineReset();
}

}  // namespace pc
