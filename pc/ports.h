// The 16-bit I/O port space. Devices register ranges; an unmapped port reads
// FFh and ignores writes. Every access is a safe point.
#pragma once
#include <cstdint>
#include <vector>

#include "pc/interrupts.h"

namespace pc {

// inp(port) and outp(port, value): below.

struct PortDevice {
  uint8_t (*read)(void* device, uint16_t offset);
  void (*write)(void* device, uint16_t offset, uint8_t value);
  void* device;
};

// Maps ports first .. first + count - 1 to a device; offsets are relative to
// first. A later mapping of the same ports replaces the earlier one.
void MapPorts(uint16_t first, uint16_t count, PortDevice device);
void UnmapPorts(uint16_t first, uint16_t count);
void UnmapAllPorts();  // Boot

// --- For inp and outp's inline part --------------------------------------------
// Slot 0 is the unmapped port's: no read, no write function.
struct PortSlot {
  PortDevice device{};
  uint16_t first = 0;  // the mapping's first port, for the device's offsets
};
struct PortRange {
  uint16_t first;
  uint16_t count;
};
// The port space: a byte a port naming its slot, and the slots of the
// mappings made since the last UnmapAllPorts (so that unmapping all clears
// only their ports). A byte a port keeps every port a PC program uses
// (below 1000h) in one page of memory.
constexpr int kPortSlots = 256;
struct PortSpace {
  uint8_t slotOf[0x10000] = {};
  PortSlot slots[kPortSlots] = {};
  int slotCount = 1;
  std::vector<PortRange> mapped;
};
extern PortSpace ioSpace;

// A serial driver's service routine makes four of these a byte: inline.
// The access completes, then interrupts it raised are taken, as a
// processor takes them between instructions.
inline uint8_t inp(uint16_t port) {
  const PortSlot& slot = ioSpace.slots[ioSpace.slotOf[port]];
  const uint8_t value =
      slot.device.read ? slot.device.read(slot.device.device, uint16_t(port - slot.first)) : 0xFF;
  SafePoint();
  return value;
}

inline void outp(uint16_t port, uint8_t value) {
  const PortSlot& slot = ioSpace.slots[ioSpace.slotOf[port]];
  if (slot.device.write) slot.device.write(slot.device.device, uint16_t(port - slot.first), value);
  SafePoint();
}

}  // namespace pc
