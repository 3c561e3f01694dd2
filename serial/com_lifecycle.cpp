// The driver's life: the first-use initialisation, the program-end hooks
// (int 20h, int 21h 00h/4Ch) with the exec nesting count and the guard of
// the timer-tick vector, and the clean-up that runs exactly once at any
// program end.
#include <cstring>

#include "pc/interrupts.h"
#include "pc/machine.h"
#include "pc/memory.h"
#include "serial/com_driver.h"
#include "serial/com_state.h"

namespace serial {

namespace {

constexpr uint8_t kTimerTickVector = 0x1C;
constexpr uint8_t kProgramEndVector = 0x20;
constexpr uint8_t kDosVector = 0x21;

// Micro Channel machines: models F8h and FAh, and FCh with submodel 04h,
// 05h or 09h.
bool MicroChannelModel(uint8_t model, uint8_t submodel) {
  if (model == 0xFA || model == 0xF8) return true;
  return model == 0xFC && (submodel == 0x04 || submodel == 0x05 || submodel == 0x09);
}

void AskSystemConfiguration() {
  pc::Registers regs;
  regs.ax = 0xC000;
  pc::Int(0x15, regs);
  if (regs.carry) return;
  uint8_t model = pc::Peek(regs.es, static_cast<uint16_t>(regs.bx + 2));
  uint8_t submodel = pc::Peek(regs.es, static_cast<uint16_t>(regs.bx + 3));
  if (MicroChannelModel(model, submodel)) ComApplyPs2Layout();
}

// A program is ending through DOS: ours (clean up) or one the door started
// (only count it out).
void ProgramEnding() {
  if (comDriver.execNesting > 0)
    --comDriver.execNesting;
  else
    ComCleanUp();
}

void ProgramEndHandler(pc::Registers& regs) {
  pc::FarPointer next = comDriver.savedProgramEnd;
  ProgramEnding();
  pc::CallFar(next, regs);
}

void DosHandler(pc::Registers& regs) {
  pc::FarPointer next = comDriver.savedDos;
  uint8_t function = regs.ah();
  if (function == 0x4C || function == 0x00) {
    ProgramEnding();
  } else if (function == 0x4B && regs.al() == 0x00) {
    int before = comDriver.execNesting++;
    pc::CallFar(next, regs);
    // A program that could not be started never ends: take it back out.
    if (regs.carry && comDriver.execNesting > before) comDriver.execNesting = before;
    return;
  } else if (function == 0x25 && regs.al() == kTimerTickVector && comDriver.handlersInstalled &&
             comDriver.execNesting == 0) {
    regs.carry = false;  // the driver's tick handler stays in the chain
    return;
  }
  pc::CallFar(next, regs);
}

void ResetSlots() {
  for (PortSlot& slot : portSlots) {
    slot.port = 0;
    ComResetRecord(slot.record);
    slot.savedVector = {};
    slot.savedVectorNumber = 0;
  }
  std::memset(irqSharing, 0, sizeof irqSharing);
}

}  // namespace

void ComInitialise() {
  if (comDriver.initialised) return;
  comDriver.initialised = true;
  comDriver.servicingSlot = -1;
  ComResetPortTable();
  AskSystemConfiguration();
  // The BIOS's COM words win over the table (and over the PS/2 layout).
  for (int port = 1; port <= 4; ++port) {
    const auto word = static_cast<uint16_t>(pc::kBdaComBase + 2 * (port - 1));  // 0 to 6
    uint16_t base = pc::PeekWord(pc::kBiosDataSegment, word);
    if (base) portTable[port].baseAddress = base;
  }
  ResetSlots();
  pc::AtExit(ComCleanUp);
}

void ComInstallProgramHandlers() {
  if (comDriver.handlersInstalled) return;
  comDriver.savedTick = pc::GetVector(kTimerTickVector);
  comDriver.savedProgramEnd = pc::GetVector(kProgramEndVector);
  comDriver.savedDos = pc::GetVector(kDosVector);
  pc::SetVector(kTimerTickVector, pc::RegisterEntry(ComTimerTick));
  pc::SetVector(kProgramEndVector, pc::RegisterEntry(ProgramEndHandler));
  pc::SetVector(kDosVector, pc::RegisterEntry(DosHandler));
  comDriver.handlersInstalled = true;
}

void ComCleanUp() {
  if (!comDriver.initialised) return;
  for (PortSlot& slot : portSlots) {
    if (slot.savedVector.segment == 0) continue;
    ComRestorePort(slot.record);
    pc::SetVector(slot.savedVectorNumber, slot.savedVector);
    slot.savedVector = {};
  }
  if (comDriver.handlersInstalled) {
    pc::SetVector(kTimerTickVector, comDriver.savedTick);
    pc::SetVector(kProgramEndVector, comDriver.savedProgramEnd);
    pc::SetVector(kDosVector, comDriver.savedDos);
    comDriver.handlersInstalled = false;
  }
  ResetSlots();
}

void ResetState() {
  comDriver = ComDriverState{};
  ComResetPortTable();
  ResetSlots();
}

}  // namespace serial
