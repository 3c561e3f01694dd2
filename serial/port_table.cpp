// The port table (and its PS/2 layout), the rate table, and the two port
// slots with their lookup.
#include <cstddef>
#include <cstring>

#include "pc/ports.h"
#include "serial/com_driver.h"
#include "serial/com_state.h"

namespace serial {

// Keeps the serial driver's tables and turns port numbers, rate codes and IRQ lines into the
// values the hardware needs. A logical port number indexes portTable for its base address and IRQ,
// and ComFindSlot ties the port to one of the two slots in portSlots, which the interrupt and
// timer code also works on. A record has to be reset before its register addresses are filled in,
// since the reset zeroes them too.
PortTableEntry portTable[kComPortCount + 1];
PortSlot portSlots[kComSlotCount];
IrqSharing irqSharing[kComIrqCount];
ComDriverState comDriver;

namespace {

struct RateEntry {
  int16_t code;
  uint16_t divisor;
};

// Rates above 32767 bit/s do not fit the code: they are the rate / 100,
// negated, with fixed divisors.
constexpr RateEntry kRates[] = {
    {50, 2304}, {75, 1536}, {110, 1047}, {134, 859}, {150, 768}, {300, 384},
    {600, 192}, {1200, 96}, {1800, 64},  {2000, 57}, {2400, 48}, {4800, 24},
    {9600, 12}, {14400, 8}, {19200, 6},  {-384, 3},  {-576, 2},  {-1152, 1},
};

}  // namespace

void ComResetPortTable() {
  static const PortTableEntry kInitial[kComPortCount + 1] = {
      {0, 0},     {0x3F8, 4}, {0x2F8, 3}, {0x3E8, 4}, {0x2E8, 3}, {0x3F8, 4},
      {0x2F8, 4}, {0x3E8, 4}, {0x2E8, 4}, {0x3F8, 4}, {0x3F8, 4}, {0x3F8, 4},
      {0x3F8, 4}, {0x3F8, 4}, {0x3F8, 4}, {0x3F8, 4}, {0x3F8, 4},
  };
  std::memcpy(portTable, kInitial, sizeof portTable);
}

// Looks for an exact match and leaves divisor untouched when it returns false. The divisors are
// 115200 over the rate with the fraction dropped: code 9600 gives 12, and code -384, for 38400
// bit/s, gives 3.
bool ComDivisorFor(int16_t rateCode, uint16_t& divisor) {
  for (const RateEntry& r : kRates) {
    if (r.code == rateCode) {
      divisor = r.divisor;
      return true;
    }
  }
  return false;
}

uint8_t ComVectorNumber(int irq) {
  // The second range starts at 70h for IRQ 8 (68h + 8) and ends at 77h for IRQ 15.
  return static_cast<uint8_t>(irq < 8 ? 0x08 + irq : 0x68 + irq);
}

void ComResetRecord(PortRecord& record) {
  // Everything but the queues' bytes, which are only read once written:
  // left alone, their pages stay untouched until a port uses them.
  char* bytes = reinterpret_cast<char*>(&record);
  // The three cleared ranges depend on the field order in PortRecord: a field placed between a
  // buffer and its start index would be missed.
  constexpr size_t kReceive = offsetof(PortRecord, receiveBuffer);
  constexpr size_t kAfterReceive = offsetof(PortRecord, receiveStart);
  constexpr size_t kTransmit = offsetof(PortRecord, transmitBuffer);
  constexpr size_t kAfterTransmit = offsetof(PortRecord, transmitStart);
  std::memset(bytes, 0, kReceive);
  std::memset(bytes + kAfterReceive, 0, kTransmit - kAfterReceive);
  std::memset(bytes + kAfterTransmit, 0, sizeof record - kAfterTransmit);
  ComEmptyTransmit(record);
  record.receiveStart = 0;
  record.receiveLast = kComQueueSize - 1;
}

void ComEmptyTransmit(PortRecord& record) {
  record.transmitCount = 0;
  record.transmitRead = record.transmitWrite = record.transmitStart;
  record.transmitLast = record.transmitStart + kComQueueSize - 1;
}

void ComEmptyReceive(PortRecord& record) {
  record.receiveCount = 0;
  record.receiveRead = record.receiveWrite = record.receiveStart;
  record.receiveLast = record.receiveStart + kComQueueSize - 1;
  if (record.baseAddress) pc::inp(record.baseAddress + kRegData);
}

int16_t ComFindSlot(int port, int& slot) {
  // Port 0 has to be refused first, because 0 marks a free slot and the search below would match
  // one.
  if (port < 1 || port > kComPortCount) return kComBadPort;
  for (int s = 0; s < kComSlotCount; ++s) {
    if (portSlots[s].port == port) {
      slot = s;
      return kComOk;
    }
  }
  for (int s = 0; s < kComSlotCount; ++s) {
    if (portSlots[s].port != 0) continue;
    // The slot is claimed only after this probe, so a failed lookup leaves both the slot table and
    // the caller's slot unchanged.
    if (pc::inp(portTable[port].baseAddress + kRegLsr) & kLsrNoUart) return kComNoUart;
    portSlots[s].port = port;
    slot = s;
    return kComOk;
  }
  return kComNoSlot;
}

int16_t ComSetPort(int port, uint16_t baseAddress, int irq) {
  ComInitialise();
  if (port < 1 || port > kComPortCount) return kComBadPort;
  if (irq < 0 || irq >= kComIrqCount) return kComBadIrq;
  portTable[port] = {baseAddress, irq};
  return kComOk;
}

void ComApplyPs2Layout() {
  static const uint16_t kPs2Bases[] = {0x3220, 0x3228, 0x4220, 0x4228, 0x5220, 0x5228};
  // Port 3 takes element 0 and port 5 element 2, 0x4220; ports 1, 2 and 9 to 16 keep their bases.
  for (int port = 3; port <= 8; ++port) portTable[port].baseAddress = kPs2Bases[port - 3];
  for (int port = 2; port <= kComPortCount; ++port) portTable[port].irq = 3;
}

void ComUsePS2Ports() {
  ComInitialise();
  ComApplyPs2Layout();
}

}  // namespace serial
