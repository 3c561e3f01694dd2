// The BIOS's own interrupt handlers: the timer tick (08h) with its user hook
// (1Ch), the system-configuration service (15h C0h) and the handlers of the
// other hardware interrupts, which only end the interrupt at the PIC.
#pragma once
#include <cstdint>

namespace pc {

// Installs the handlers in the vector table (Boot).
void BiosServicesBoot();
// The program has hooked the timer tick (08h or 1Ch): it wants its ticks
// as they come, so a wait that knows of no change of the program's own
// still wakes for each.
bool BiosTimerHooked();

// The system-configuration table 15h C0h points ES:BX at, in the ROM.
constexpr uint16_t kConfigTableSegment = 0xF000;
constexpr uint16_t kConfigTableOffset = 0xE6F5;
constexpr uint8_t kModelAt = 0xFC;
constexpr uint8_t kSubmodelAt = 0x01;

// The BIOS tick count wraps to 0 here, at midnight.
constexpr uint32_t kTicksPerDay = 0x1800B0;

}  // namespace pc
