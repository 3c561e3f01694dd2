// The 16-bit I/O port space: a table from port to device.
#include "pc/ports.h"

#include <vector>

#include "pc/interrupts.h"

namespace pc {

namespace {

// An unmapped port's slot is all zero (no read, no write function).
struct PortSlot {
  PortDevice device{};
  uint16_t first = 0;  // the mapping's first port, for the device's offsets
};

// The table is 2 MiB, nearly all of it never mapped: its pages are left
// untouched (reads see zero pages) and only mapped ranges are cleared.
PortSlot ports[0x10000];

struct PortRange {
  uint16_t first;
  uint16_t count;
};
std::vector<PortRange> mappedRanges;  // since the last UnmapAllPorts

}  // namespace

// The access completes, then interrupts it raised are taken, as a processor
// takes them between instructions.
uint8_t inp(uint16_t port) {
  const PortSlot& slot = ports[port];
  const uint8_t value =
      slot.device.read ? slot.device.read(slot.device.device, uint16_t(port - slot.first)) : 0xFF;
  SafePoint();
  return value;
}

void outp(uint16_t port, uint8_t value) {
  const PortSlot& slot = ports[port];
  if (slot.device.write) slot.device.write(slot.device.device, uint16_t(port - slot.first), value);
  SafePoint();
}

void MapPorts(uint16_t first, uint16_t count, PortDevice device) {
  bool known = false;
  for (const PortRange& range : mappedRanges)
    if (range.first == first && range.count == count) known = true;
  if (!known) mappedRanges.push_back({first, count});
  for (uint32_t port = first; port < uint32_t{first} + count && port <= 0xFFFF; ++port)
    ports[port] = {device, first};
}

void UnmapPorts(uint16_t first, uint16_t count) {
  for (uint32_t port = first; port < uint32_t{first} + count && port <= 0xFFFF; ++port)
    ports[port] = {};
}

void UnmapAllPorts() {
  for (const PortRange& range : mappedRanges) UnmapPorts(range.first, range.count);
  mappedRanges.clear();
}

}  // namespace pc
