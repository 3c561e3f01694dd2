// The 1 MiB byte space. Plain bytes; the devices that live in it (video
// memory, the BIOS data area, the ROM tables) just read and write here.
#include "pc/memory.h"

#include <sys/mman.h>

#include <cstring>

#include "pc/bits.h"

namespace pc {

namespace {

constexpr uint32_t kMemorySize = 1u << 20;
// 64 KiB beyond the top, so a device reading a block through MemoryAt near
// the end of the space stays inside the array. Page-aligned, so a reset can
// hand its pages back: a session touches only the few it uses.
constexpr size_t kPageSize = 4096;
alignas(kPageSize) uint8_t memory[kMemorySize + 0x10000];

uint32_t Linear(uint16_t segment, uint16_t offset) {
  return ((uint32_t{segment} << 4) + offset) & (kMemorySize - 1);
}

}  // namespace

uint8_t Peek(uint16_t segment, uint16_t offset) {
  return memory[Linear(segment, offset)];
}

void Poke(uint16_t segment, uint16_t offset, uint8_t value) {
  memory[Linear(segment, offset)] = value;
}

// The second byte is at offset + 1 within the segment (a word at offset
// FFFFh takes its high byte from offset 0, as the 8086 does).
uint16_t PeekWord(uint16_t segment, uint16_t offset) {
  return static_cast<uint16_t>(Peek(segment, offset) | (Peek(segment, uint16_t(offset + 1)) << 8));
}

void PokeWord(uint16_t segment, uint16_t offset, uint16_t value) {
  Poke(segment, offset, LowByte(value));
  Poke(segment, uint16_t(offset + 1), HighByte(value));
}

uint8_t* MemoryAt(uint32_t linearAddress) {
  return &memory[linearAddress & (kMemorySize - 1)];
}

// The pages are dropped rather than cleared: each reads as zero again and
// takes memory only when next written.
void MemoryReset() {
  if (madvise(memory, sizeof memory, MADV_DONTNEED) != 0) std::memset(memory, 0, sizeof memory);
}

}  // namespace pc
