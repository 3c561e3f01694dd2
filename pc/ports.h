// The 16-bit I/O port space. Devices register ranges; an unmapped port reads
// FFh and ignores writes. Every access is a safe point.
#pragma once
#include <cstdint>

namespace pc {

uint8_t inp(uint16_t port);
void outp(uint16_t port, uint8_t value);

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

}  // namespace pc
