// The 16-bit I/O port space: a table from port to device.
#include "pc/ports.h"

#include <vector>

namespace pc {

namespace {

struct PortRange {
  uint16_t first;
  uint16_t count;
};
std::vector<PortRange> mappedRanges;  // since the last UnmapAllPorts

}  // namespace

// The table is 2 MiB, nearly all of it never mapped: its pages are left
// untouched (reads see zero pages) and only mapped ranges are cleared.
PortSlot ioPorts[0x10000];

void MapPorts(uint16_t first, uint16_t count, PortDevice device) {
  bool known = false;
  for (const PortRange& range : mappedRanges)
    if (range.first == first && range.count == count) known = true;
  if (!known) mappedRanges.push_back({first, count});
  for (uint32_t port = first; port < uint32_t{first} + count && port <= 0xFFFF; ++port)
    ioPorts[port] = {device, first};
}

void UnmapPorts(uint16_t first, uint16_t count) {
  for (uint32_t port = first; port < uint32_t{first} + count && port <= 0xFFFF; ++port)
    ioPorts[port] = {};
}

void UnmapAllPorts() {
  for (const PortRange& range : mappedRanges) UnmapPorts(range.first, range.count);
  mappedRanges.clear();
}

}  // namespace pc
