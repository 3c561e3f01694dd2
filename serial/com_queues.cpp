// The operations on an open port: reading and writing its queues, their
// counts, the modem status, and suspending the port around the sysop's
// DOS shell.
#include <algorithm>
#include <cstring>

#include "pc/clock.h"
#include "pc/idle.h"
#include "serial/com_driver.h"
#include "serial/com_state.h"

namespace serial {

namespace {

// Slot lookup for the operations on an open port.
int16_t OpenPort(int port, PortRecord*& record, int* slotOut = nullptr) {
  if (!comDriver.initialised) ComInitialise();
  // The port's own slot first: these run for every character sent.
  int slot = -1;
  if (port >= 1 && port <= kComPortCount) {
    for (int s = 0; s < kComSlotCount && slot < 0; ++s)
      if (portSlots[s].port == port) slot = s;
  }
  if (slot < 0) {
    int16_t result = ComFindSlot(port, slot);
    if (result != kComOk) return result;
  }
  if (!portSlots[slot].record.open) return kComNotOpen;
  record = &portSlots[slot].record;
  if (slotOut) *slotOut = slot;
  return kComOk;
}

}  // namespace

int16_t ComRead(int port, int maximum, std::string& text) {
  text.clear();
  PortRecord* p = nullptr;
  int16_t result = OpenPort(port, p);
  if (result != kComOk) return result;
  int count = std::min({maximum, kComLongestRead, static_cast<int>(p->receiveCount)});
  for (int i = 0; i < count; ++i) {
    text.push_back(static_cast<char>(p->receiveBuffer[p->receiveRead]));
    p->receiveRead = p->receiveRead == p->receiveLast ? p->receiveStart : p->receiveRead + 1;
    --p->receiveCount;
  }
  return kComOk;
}

int16_t ComWrite(int port, const std::string& text) {
  PortRecord* p = nullptr;
  int slot = 0;
  int16_t result = OpenPort(port, p, &slot);
  if (result != kComOk) return result;
  if (text.empty()) return kComOk;
  bool wasEmpty = p->transmitCount == 0;
  if (p->transmitCount + text.size() > kComQueueSize) return kComQueueFull;
  // In at most two copies: up to the buffer's end, then from its start.
  size_t copied = 0;
  while (copied < text.size()) {
    const size_t room = size_t(p->transmitLast - p->transmitWrite) + 1;
    const size_t part = std::min(room, text.size() - copied);
    std::memcpy(p->transmitBuffer + p->transmitWrite, text.data() + copied, part);
    copied += part;
    p->transmitWrite = part == room ? p->transmitStart : uint16_t(p->transmitWrite + part);
  }
  p->transmitCount = uint16_t(p->transmitCount + text.size());
  // An idle transmitter is started here; the rest follows on interrupts.
  if (wasEmpty) ComForceService(slot);
  return kComOk;
}

int16_t ComInCount(int port, int& count) {
  count = 0;
  PortRecord* p = nullptr;
  int16_t result = OpenPort(port, p);
  if (result != kComOk) return result;
  count = p->receiveCount;
  return kComOk;
}

int16_t ComOutStatus(int port, int& bytesSent, int& transmitCount) {
  bytesSent = transmitCount = 0;
  PortRecord* p = nullptr;
  int16_t result = OpenPort(port, p);
  if (result != kComOk) return result;
  bytesSent = p->bytesSent;
  p->bytesSent = 0;
  transmitCount = p->transmitCount;
  return kComOk;
}

int16_t ComModemStatus(int port, ModemStatus& status) {
  status = {};
  PortRecord* p = nullptr;
  int16_t result = OpenPort(port, p);
  if (result != kComOk) return result;
  // The value the service routine read last, not a fresh read of the UART.
  uint8_t msr = p->lastModemStatus;
  status.dcd = msr & kMsrDcd;
  status.ri = msr & kMsrRi;
  status.dsr = msr & kMsrDsr;
  status.cts = msr & kMsrCts;
  status.deltaDcd = msr & kMsrDeltaDcd;
  status.trailingRi = msr & kMsrTrailingRi;
  status.deltaDsr = msr & kMsrDeltaDsr;
  status.deltaCts = msr & kMsrDeltaCts;
  return kComOk;
}

int16_t ComSuspend(int port) {
  PortRecord* p = nullptr;
  int16_t result = OpenPort(port, p);
  if (result != kComOk) return result;
  p->suspended = 1;
  return kComOk;
}

int16_t ComResume(int port) {
  PortRecord* p = nullptr;
  int16_t result = OpenPort(port, p);
  if (result != kComOk) return result;
  p->suspended = 0;
  p->kickCountdown = 1;             // the next tick picks up what the UART holds
  pc::WakeAt(pc::NextTickNanos());  // also for a machine sleeping through ticks
  return kComOk;
}

}  // namespace serial
