// The BIOS's interrupt handlers other than video and keyboard.
#include "pc/bios_services.h"

#include "pc/interrupts.h"
#include "pc/memory.h"
#include "pc/ports.h"

namespace pc {

namespace {

constexpr uint16_t kMasterCommand = 0x20;
constexpr uint16_t kSlaveCommand = 0xA0;
constexpr uint8_t kNonSpecificEoi = 0x20;

// Counts the tick, wraps at midnight with the flag set, lets the program's
// 1Ch hook run, then ends the interrupt.
void TimerTick(Registers&) {
  uint32_t count = PeekWord(kBiosDataSegment, kBdaTickCount) |
                   uint32_t(PeekWord(kBiosDataSegment, kBdaTickCount + 2)) << 16;
  if (++count >= kTicksPerDay) {
    count = 0;
    Poke(kBiosDataSegment, kBdaMidnightFlag, 1);
  }
  PokeWord(kBiosDataSegment, kBdaTickCount, count & 0xFFFF);
  PokeWord(kBiosDataSegment, kBdaTickCount + 2, static_cast<uint16_t>(count >> 16));
  Registers hook;
  Int(0x1C, hook);
  outp(kMasterCommand, kNonSpecificEoi);
}

void UserTick(Registers&) {}

void MasterIrq(Registers&) {
  outp(kMasterCommand, kNonSpecificEoi);
}

void SlaveIrq(Registers&) {
  outp(kSlaveCommand, kNonSpecificEoi);
  outp(kMasterCommand, kNonSpecificEoi);
}

// Only C0h, the configuration table; anything else is "not supported".
void SystemServices(Registers& regs) {
  if (regs.ah() == 0xC0) {
    regs.es = kConfigTableSegment;
    regs.bx = kConfigTableOffset;
    regs.setAh(0);
    regs.carry = false;
    return;
  }
  regs.setAh(0x86);
  regs.carry = true;
}

void WriteConfigTable() {
  // Length word, model, submodel, BIOS revision, then the feature bytes:
  // a second 8259, a real-time clock, keyboard intercept; no Micro Channel.
  const uint8_t table[] = {0x08, 0x00, kModelAt, kSubmodelAt, 0x00, 0x70, 0x00, 0x00, 0x00, 0x00};
  for (unsigned i = 0; i < sizeof table; ++i)
    Poke(kConfigTableSegment, uint16_t(kConfigTableOffset + i), table[i]);
}

}  // namespace

bool BiosTimerHooked() {
  return !(GetVector(0x08) == RegisterEntry(TimerTick) &&
           GetVector(0x1C) == RegisterEntry(UserTick));
}

void BiosServicesBoot() {
  for (int irq = 1; irq < 8; ++irq) SetVector(uint8_t(0x08 + irq), RegisterEntry(MasterIrq));
  for (int irq = 8; irq < 16; ++irq) SetVector(uint8_t(0x70 + irq - 8), RegisterEntry(SlaveIrq));
  SetVector(0x08, RegisterEntry(TimerTick));
  SetVector(0x1C, RegisterEntry(UserTick));
  SetVector(0x15, RegisterEntry(SystemServices));
  WriteConfigTable();
}

}  // namespace pc
