// The interrupt side: the service routine that moves bytes between a UART
// and its queues, one entry point per IRQ line with its sharing list and
// end-of-interrupt, and the timer-tick poll that backs them up.
#include "pc/interrupts.h"
#include "pc/ports.h"
#include "serial/com_state.h"

namespace serial {

namespace {

// One pass per pending condition: modem status before line status,
// transmission before reception, until the UART has nothing pending (or
// the pass limit: a UART that never says so is left to the tick poll).
void ServiceUart(PortRecord& p) {
  for (long pass = 0; pass < kComPassLimit; ++pass) {
    p.lastModemStatus = pc::inp(p.msrAddress);
    p.lastLineStatus = pc::inp(p.lsrAddress);
    if ((p.lastLineStatus & kLsrThrEmpty) && p.transmitCount > 0) {
      uint8_t byte = p.transmitBuffer[p.transmitRead];
      p.transmitRead = p.transmitRead == p.transmitLast ? p.transmitStart : p.transmitRead + 1;
      --p.transmitCount;
      pc::outp(p.baseAddress + kRegData, byte);
      ++p.bytesSent;
    }
    if (p.lastLineStatus & kLsrDataReady) {
      uint8_t byte = pc::inp(p.baseAddress + kRegData);
      if (p.receiveCount < kComQueueSize) {  // a full queue drops the byte
        p.receiveBuffer[p.receiveWrite] = byte;
        p.receiveWrite = p.receiveWrite == p.receiveLast ? p.receiveStart : p.receiveWrite + 1;
        ++p.receiveCount;
      }
    }
    if (pc::inp(p.iirAddress) & kIirNonePending) return;
  }
}

void HandleIrq(int irq) {
  const IrqSharing& list = irqSharing[irq];
  for (int i = 0; i < list.count; ++i) {
    comDriver.servicingSlot = list.slots[i];
    ComServicePort(list.slots[i]);
  }
  if (irq >= 8) pc::outp(kPicSlaveCommand, kPicEndOfInterrupt);
  pc::outp(kPicMasterCommand, kPicEndOfInterrupt);
  pc::Sti();
}

template <int Irq>
void IrqEntry(pc::Registers&) {
  HandleIrq(Irq);
}

constexpr pc::InterruptHandler kIrqEntries[kComIrqCount] = {
    IrqEntry<0>,  IrqEntry<1>,  IrqEntry<2>,  IrqEntry<3>,  IrqEntry<4>,  IrqEntry<5>,
    IrqEntry<6>,  IrqEntry<7>,  IrqEntry<8>,  IrqEntry<9>,  IrqEntry<10>, IrqEntry<11>,
    IrqEntry<12>, IrqEntry<13>, IrqEntry<14>, IrqEntry<15>,
};

}  // namespace

void ComServicePort(int slot) {
  PortRecord& p = portSlots[slot].record;
  ++comDriver.servicingCount;
  p.ticksSinceService = 0;
  if (!p.suspended && p.lsrAddress != 0) ServiceUart(p);
  --comDriver.servicingCount;
}

void ComForceService(int slot) {
  bool enabled = pc::InterruptsEnabled();
  pc::Cli();
  if (comDriver.servicingCount == 0 || comDriver.servicingSlot != slot) {
    comDriver.servicingSlot = slot;
    ComServicePort(slot);
  }
  if (enabled) pc::Sti();
}

pc::InterruptHandler ComIrqHandler(int irq) {
  return kIrqEntries[irq];
}

void ComTimerTick(pc::Registers& regs) {
  if (comDriver.servicingCount != 0 || comDriver.tickAtWork) {
    pc::CallFar(comDriver.savedTick, regs);
    return;
  }
  comDriver.tickAtWork = true;
  pc::outp(kPicMasterCommand, kPicEndOfInterrupt);
  pc::Sti();
  pc::CallFar(comDriver.savedTick, regs);
  // A port that has had no interrupt for two ticks is polled; that also
  // restarts a transmitter whose THR-empty interrupt was missed.
  for (int slot = 0; slot < kComSlotCount; ++slot) {
    if (portSlots[slot].port == 0) continue;
    PortRecord& p = portSlots[slot].record;
    ++p.ticksSinceService;
    if (p.kickCountdown != 0) {
      if (--p.kickCountdown == 0) ComForceService(slot);
    } else if (p.ticksSinceService >= 2) {
      ComForceService(slot);
    }
  }
  comDriver.tickAtWork = false;
}

}  // namespace serial
