// The bytes of a word and the bits of a byte-wide register, kept in the
// register's own width: the language widens both to int, and the complement
// of a mask (~0x80) is then a negative int rather than the byte 7Fh.
#pragma once
#include <cstdint>

namespace pc {

constexpr uint8_t LowByte(uint16_t word) {
  return static_cast<uint8_t>(word & 0xFF);
}
constexpr uint8_t HighByte(uint16_t word) {
  return static_cast<uint8_t>(word >> 8);
}

// `value` with the bits of `mask` cleared and the others kept.
constexpr uint8_t WithoutBits(uint8_t value, uint8_t mask) {
  return static_cast<uint8_t>(value & ~mask);
}
constexpr void ClearBits(uint8_t& reg, uint8_t mask) {
  reg = WithoutBits(reg, mask);
}

}  // namespace pc
