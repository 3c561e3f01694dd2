// Opening a port (line settings, divisor, interrupt vector, 8259 mask) and
// closing it with the UART put back as it was found.
#include "pc/interrupts.h"
#include "pc/ports.h"
#include "serial/com_driver.h"
#include "serial/com_state.h"

namespace serial {

namespace {

// LCR parity bits for the codes 0 none, 1 odd, 2 even, 3 mark, 4 space.
constexpr uint8_t kParityBits[] = {0x00, 0x08, 0x18, 0x28, 0x38};

// The emulated UART settles at once; on a real bus this is where a few
// dummy cycles would separate two writes to the chip.
void IoDelay() {}

void WriteUart(uint16_t port, uint8_t value) {
  pc::outp(port, value);
  IoDelay();
}

void RemoveFromSharing(int slot, int irq) {
  IrqSharing& list = irqSharing[irq];
  for (int i = 0; i < list.count; ++i) {
    if (list.slots[i] != slot) continue;
    for (int j = i; j + 1 < list.count; ++j) list.slots[j] = list.slots[j + 1];
    --list.count;
    list.slots[list.count] = 0;
    return;
  }
}

bool OnSharingList(int slot, int irq) {
  const IrqSharing& list = irqSharing[irq];
  for (int i = 0; i < list.count; ++i)
    if (list.slots[i] == slot) return true;
  return false;
}

// Closes an open port: the UART and, when no other port is left on the
// line, the vector as they were found.
void ClosePort(int slot) {
  PortSlot& s = portSlots[slot];
  ComRestorePort(s.record);
  RemoveFromSharing(slot, s.record.irq);
  if (irqSharing[s.record.irq].count == 0)
    pc::SetVector(s.savedVectorNumber, s.savedVector);
  else
    ComUnmaskIrq(s.record.irq);  // the line still serves another open port
}

// Remembers the handler the vector held before the driver's. When another
// port already has the line, the vector holds the driver's own handler: the
// handler to put back is the one that port saved.
void SaveVector(int slot, int irq) {
  PortSlot& s = portSlots[slot];
  uint8_t number = ComVectorNumber(irq);
  if (s.savedVector.segment != 0 && s.savedVectorNumber == number) return;
  pc::FarPointer current = pc::GetVector(number);
  if (current == pc::RegisterEntry(ComIrqHandler(irq))) {
    for (const PortSlot& other : portSlots) {
      if (&other != &s && other.savedVector.segment != 0 && other.savedVectorNumber == number) {
        current = other.savedVector;
        break;
      }
    }
  }
  s.savedVector = current;
  s.savedVectorNumber = number;
}

// Reads and drops what the UART holds until it has nothing pending. False
// when what answers at the address is no UART: an identification no UART
// gives, a condition the pass clears still pending pass after pass, or no
// end to it at all.
bool DrainPending(PortRecord& p) {
  int stuckPasses = 0;
  for (long pass = 0; pass < kComPassLimit; ++pass) {
    p.lastLineStatus = pc::inp(p.lsrAddress);
    p.lastModemStatus = pc::inp(p.msrAddress);
    pc::inp(p.baseAddress + kRegData);
    uint8_t iir = pc::inp(p.iirAddress);
    if (iir & kIirNonePending) return true;
    if (iir & kIirNeverSet) return false;
    uint8_t condition = iir & kIirCondition;
    bool cleared = condition == kIirModemStatus || condition == kIirThrEmpty;
    stuckPasses = cleared ? stuckPasses + 1 : 0;
    if (stuckPasses >= kComStuckPassLimit) return false;
  }
  return false;
}

// A PIC's 8-bit mask register with line `line` (0-7) masked, or unmasked.
uint8_t WithBit(uint8_t mask, int line) {
  return static_cast<uint8_t>(mask | (1 << line));
}
uint8_t WithoutBit(uint8_t mask, int line) {
  return static_cast<uint8_t>(mask & ~(1 << line));
}

}  // namespace

void ComMaskIrq(int irq) {
  if (irq < 8) {
    pc::outp(kPicMasterMask, WithBit(pc::inp(kPicMasterMask), irq));
  } else {
    pc::outp(kPicSlaveMask, WithBit(pc::inp(kPicSlaveMask), irq - 8));
  }
}

void ComUnmaskIrq(int irq) {
  if (irq < 8) {
    pc::outp(kPicMasterMask, WithoutBit(pc::inp(kPicMasterMask), irq));
  } else {
    pc::outp(kPicSlaveMask, WithoutBit(pc::inp(kPicSlaveMask), irq - 8));
    pc::outp(kPicMasterMask, WithoutBit(pc::inp(kPicMasterMask), kPicCascadeIrq));
  }
}

void ComRestorePort(PortRecord& p) {
  ComMaskIrq(p.irq);
  uint8_t lcr = pc::inp(p.lcrAddress);
  WriteUart(p.lcrAddress, lcr | kLcrDivisorLatch);
  WriteUart(p.baseAddress + kRegData, p.savedDivisorLow);
  WriteUart(p.ierAddress, p.savedDivisorHigh);
  WriteUart(p.lcrAddress, static_cast<uint8_t>(lcr & ~kLcrDivisorLatch));
  WriteUart(p.ierAddress, p.savedIer);
  WriteUart(p.lcrAddress, p.savedLcr);
  // DTR and RTS go back to what they were: a call the board had up stays up.
  WriteUart(p.mcrAddress, p.savedMcr);
  p.open = 0;
}

int16_t ComOpen(int port, int16_t rateCode, int parity, int stopBits, int dataBits) {
  ComInitialise();
  int slot = 0;
  int16_t result = ComFindSlot(port, slot);
  if (result != kComOk) return result;
  uint16_t divisor = 0;
  if (!ComDivisorFor(rateCode, divisor)) return kComBadRate;
  if (parity < 0 || parity > 4) return kComBadParity;
  if (stopBits < 1 || stopBits > 2) return kComBadStopBits;
  if (dataBits < 5 || dataBits > 8) return kComBadDataBits;
  uint8_t lineBits =
      static_cast<uint8_t>(kParityBits[parity] | (stopBits - 1) << 2 | (dataBits - 5));

  PortSlot& s = portSlots[slot];
  PortRecord& p = s.record;
  // Opening an open port programs it afresh from the state it was found in.
  if (p.open) ClosePort(slot);

  p.baseAddress = portTable[port].baseAddress;
  p.irq = portTable[port].irq;
  p.ierAddress = p.baseAddress + kRegIer;
  p.iirAddress = p.baseAddress + kRegIir;
  p.lcrAddress = p.baseAddress + kRegLcr;
  p.mcrAddress = p.baseAddress + kRegMcr;
  p.lsrAddress = p.baseAddress + kRegLsr;
  p.msrAddress = p.baseAddress + kRegMsr;
  p.rateCode = rateCode;
  p.parity = parity;
  p.stopBits = stopBits;
  p.dataBits = dataBits;

  p.savedMcr = pc::inp(p.mcrAddress);
  p.savedIer = pc::inp(p.ierAddress);
  p.savedLcr = pc::inp(p.lcrAddress);
  WriteUart(p.lcrAddress, p.savedLcr | kLcrDivisorLatch);
  p.savedDivisorLow = pc::inp(p.baseAddress + kRegData);
  p.savedDivisorHigh = pc::inp(p.ierAddress);

  WriteUart(p.lcrAddress, lineBits);
  WriteUart(p.lcrAddress, lineBits | kLcrDivisorLatch);
  WriteUart(p.baseAddress + kRegData, static_cast<uint8_t>(divisor & 0xFF));
  WriteUart(p.ierAddress, static_cast<uint8_t>(divisor >> 8));
  WriteUart(p.lcrAddress, lineBits);

  // The handler is in place before the UART may interrupt.
  SaveVector(slot, p.irq);
  if (!OnSharingList(slot, p.irq)) {
    IrqSharing& list = irqSharing[p.irq];
    list.slots[list.count++] = slot;
  }
  pc::SetVector(ComVectorNumber(p.irq), pc::RegisterEntry(ComIrqHandler(p.irq)));
  ComInstallProgramHandlers();

  WriteUart(p.ierAddress, kIerAll);
  WriteUart(p.mcrAddress, kMcrDtrRtsOut2);

  // Whatever the UART holds from before is read and dropped.
  if (!DrainPending(p)) {
    ClosePort(slot);
    return kComNoUart;
  }

  p.open = 1;
  p.bytesSent = 0;
  p.suspended = 0;
  p.kickCountdown = 0;
  ComEmptyTransmit(p);
  ComEmptyReceive(p);
  ComUnmaskIrq(p.irq);
  return kComOk;
}

int16_t ComClose(int port) {
  ComInitialise();
  int slot = 0;
  int16_t result = ComFindSlot(port, slot);
  if (result != kComOk) return result;
  if (!portSlots[slot].record.open) return kComNotOpen;
  ClosePort(slot);
  return kComOk;
}

}  // namespace serial
