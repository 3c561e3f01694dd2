// The PC's 1 MiB byte space: BIOS data area at 0040:0000, colour text video
// memory at B800:0000 (four 4 KiB pages) and monochrome at B000:0000.
#pragma once
#include <cstdint>

namespace pc {

// Segment and offset form a 20-bit address (segment x 16 + offset, wrapping
// at 1 MiB). Every access is a safe point only where the caller says so;
// memory itself never delivers interrupts.
uint8_t Peek(uint16_t segment, uint16_t offset);
void Poke(uint16_t segment, uint16_t offset, uint8_t value);
uint16_t PeekWord(uint16_t segment, uint16_t offset);  // little-endian
void PokeWord(uint16_t segment, uint16_t offset, uint16_t value);

// Direct view of the byte space, for devices (the display reads video memory).
uint8_t* MemoryAt(uint32_t linearAddress);

// Every byte zero again (Boot).
void MemoryReset();

constexpr uint16_t kBiosDataSegment = 0x0040;
constexpr uint16_t kColourVideoSegment = 0xB800;
constexpr uint16_t kMonoVideoSegment = 0xB000;

// Offsets in the BIOS data area.
constexpr uint16_t kBdaComBase = 0x00;        // four words: COM1..COM4 base addresses
constexpr uint16_t kBdaEquipment = 0x10;      // equipment word; bits 4-5 = 11b: monochrome
constexpr uint16_t kBdaKeyboardFlags = 0x17;  // shift state
constexpr uint16_t kBdaVideoMode = 0x49;      // current video mode (3 colour, 7 mono)
constexpr uint16_t kBdaScreenWidth = 0x4A;    // word: columns per row (80)
constexpr uint16_t kBdaCursorPos = 0x50;      // 8 words: (row << 8 | column) per page
constexpr uint16_t kBdaCursorShape = 0x60;    // word: start/end scan lines
constexpr uint16_t kBdaActivePage = 0x62;     // byte
constexpr uint16_t kBdaCrtPort = 0x63;        // word: CRT controller base port (3D4h / 3B4h)
constexpr uint16_t kBdaTickCount = 0x6C;      // dword: ticks since midnight
constexpr uint16_t kBdaMidnightFlag = 0x70;   // byte: set when the tick count wraps

}  // namespace pc
