// The two 8259 interrupt controllers: master at 20h/21h, slave at A0h/A1h,
// cascaded on IRQ 2. IRQ n raises vector 08h + n (0-7) or 70h + n - 8
// (8-15). Devices drive request lines; software sees only the ports.
#pragma once
#include <cstdint>

namespace pc {

// A device's interrupt output. Requests are edge-triggered, as the PC's
// controllers are programmed: a rise of the line sets the request bit.
void PicSetLine(int irq, bool level);

// Returns the highest-priority request that is unmasked and not blocked by
// one in service, or -1. For the safe-point delivery.
int PicPendingIrq();

// Marks the request as in service (as the INTA cycle does) and returns its
// vector number.
uint8_t PicAcknowledge(int irq);

}  // namespace pc
