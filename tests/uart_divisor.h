// The divisor latch of the UART at `base`, read as a program reads it: the
// latch opened in the line control register, read, and closed again.
#pragma once
#include <cstdint>

#include "pc/ports.h"

namespace testsupport {

inline uint16_t UartDivisor(uint16_t base) {
  const uint8_t lcr = pc::inp(base + 3);
  pc::outp(base + 3, lcr | 0x80);
  const uint16_t divisor = static_cast<uint16_t>(pc::inp(base) | pc::inp(base + 1) << 8);
  pc::outp(base + 3, lcr);
  return divisor;
}

}  // namespace testsupport
