// The 16-bit I/O port space: a table from port to device.
#include "pc/ports.h"

#include <stdexcept>

namespace pc {

// MapPorts finds or makes a slot for a device and its first port, then writes the slot's number
// across the range for inp and outp to follow; slots pile up until UnmapAllPorts.
PortSpace ioSpace;

namespace {

// The slot of a mapping, made on its first use.
uint8_t SlotFor(PortDevice device, uint16_t first) {
  for (int slot = 1; slot < ioSpace.slotCount; ++slot) {
    const PortSlot& known = ioSpace.slots[slot];
    // The first port must match too: one device mapped at two bases needs two slots, since offsets
    // count from it.
    if (known.first == first && known.device.read == device.read &&
        known.device.write == device.write && known.device.device == device.device)
      return static_cast<uint8_t>(slot);
  }
  // Slot 0 is taken, so 255 distinct mappings fit.
  if (ioSpace.slotCount == kPortSlots) throw std::length_error("more port mappings than slots");
  ioSpace.slots[ioSpace.slotCount] = {device, first};
  return static_cast<uint8_t>(ioSpace.slotCount++);
}

}  // namespace

void MapPorts(uint16_t first, uint16_t count, PortDevice device) {
  bool known = false;
  for (const PortRange& range : ioSpace.mapped)
    if (range.first == first && range.count == count) known = true;
  if (!known) ioSpace.mapped.push_back({first, count});
  const uint8_t slot = SlotFor(device, first);
  // The 32-bit counter can pass FFFFh and end the loop: FFF0h with count 20h maps 16 ports.
  for (uint32_t port = first; port < uint32_t{first} + count && port <= 0xFFFF; ++port)
    ioSpace.slotOf[port] = slot;
}

// The slot and the range record stay, so the same mapping made again reuses both.
void UnmapPorts(uint16_t first, uint16_t count) {
  for (uint32_t port = first; port < uint32_t{first} + count && port <= 0xFFFF; ++port)
    ioSpace.slotOf[port] = 0;
}

void UnmapAllPorts() {
  for (const PortRange& range : ioSpace.mapped) UnmapPorts(range.first, range.count);
  ioSpace.mapped.clear();
  for (int slot = 1; slot < ioSpace.slotCount; ++slot) ioSpace.slots[slot] = {};
  // Slots are numbered from 1 again, so the ports had to drop their old numbers first.
  ioSpace.slotCount = 1;
}

}  // namespace pc
