// The 16-bit I/O port space: a table from port to device.
#include "pc/ports.h"

namespace pc {

// The table is 2 MiB, nearly all of it never mapped: its pages are left
// untouched (reads see zero pages) and only mapped ranges are cleared.
PortSpace ioSpace;

void MapPorts(uint16_t first, uint16_t count, PortDevice device) {
  bool known = false;
  for (const PortRange& range : ioSpace.mapped)
    if (range.first == first && range.count == count) known = true;
  if (!known) ioSpace.mapped.push_back({first, count});
  for (uint32_t port = first; port < uint32_t{first} + count && port <= 0xFFFF; ++port)
    ioSpace.slots[port] = {device, first};
}

void UnmapPorts(uint16_t first, uint16_t count) {
  for (uint32_t port = first; port < uint32_t{first} + count && port <= 0xFFFF; ++port)
    ioSpace.slots[port] = {};
}

void UnmapAllPorts() {
  for (const PortRange& range : ioSpace.mapped) UnmapPorts(range.first, range.count);
  ioSpace.mapped.clear();
}

}  // namespace pc
