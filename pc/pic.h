// The two 8259 interrupt controllers: master at 20h/21h, slave at A0h/A1h,
// cascaded on IRQ 2. IRQ n raises vector 08h + n (0-7) or 70h + n - 8
// (8-15). Devices drive request lines; software sees only the ports.
#pragma once
#include <cstdint>

#include "pc/bits.h"

namespace pc {

// A device's interrupt output. Requests are edge-triggered, as the PC's
// controllers are programmed: a rise of the line sets the request bit (a
// line that stays high raises nothing more); a request whose line falls
// before it was acknowledged is withdrawn. IRQ 2 is the cascade and cannot
// be driven.
void PicSetLine(int irq, bool level);

// One request input, found once, for a device that drives its line at
// every byte (a UART): PicSetInput is PicSetLine without the look-ups.
struct PicInput {
  uint8_t* irr = nullptr;     // the controller's request register; null: no input
  uint8_t* levels = nullptr;  // its inputs' present levels, for edge detection
  uint8_t bit = 0;
  bool slave = false;  // the cascade follows a change
};
// A null input for IRQ 2 (the cascade) or a number out of range.
PicInput PicInputFor(int irq);
void PicSlaveChanged();

// By value: the stores through the pointers cannot change it.
inline void PicSetInput(const PicInput in, bool level) {
  if (!in.irr || bool(*in.levels & in.bit) == level) return;  // no edge
  if (level) {
    *in.irr |= in.bit;
    *in.levels |= in.bit;
  } else {
    // A request whose line falls before it is taken is withdrawn: the
    // processor sees no interrupt for it.
    ClearBits(*in.irr, in.bit);
    ClearBits(*in.levels, in.bit);
  }
  // The cascade follows the slave's requests only (a UART's line on the
  // master changes at every byte it sends).
  if (in.slave) PicSlaveChanged();
}

// Returns the highest-priority request that is unmasked and not blocked by
// one in service, or -1. For the safe-point delivery.
int PicPendingIrq();

// Marks the request as in service (as the INTA cycle does) and returns its
// vector number.
uint8_t PicAcknowledge(int irq);

// Both controllers in their state after the BIOS's set-up (vector bases 08h
// and 70h; IRQ 0, 1 and 2 unmasked), mapped at 20h/21h and A0h/A1h.
void PicBoot();

}  // namespace pc
