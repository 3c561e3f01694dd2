// The 8250/16450 UART: its registers at eight ports, the interrupt
// identification in the chip's priority order, DLAB, the modem control and
// status registers, and OUT2 gating the interrupt onto the PIC. No FIFO.
#include "pc/uart.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "pc/bits.h"
#include "pc/clock.h"
#include "pc/idle.h"
#include "pc/interrupts.h"
#include "pc/pic.h"
#include "pc/ports.h"

namespace pc {
namespace {

// IER: which conditions may interrupt.
constexpr uint8_t kIerReceived = 0x01;       // received data available
constexpr uint8_t kIerTransmitEmpty = 0x02;  // transmit holding register empty
constexpr uint8_t kIerLineStatus = 0x04;     // overrun, parity, framing, break
constexpr uint8_t kIerModemStatus = 0x08;    // a delta bit in MSR

// IIR: the highest-priority pending condition (bit 0 set: none).
constexpr uint8_t kIirNone = 0x01;
constexpr uint8_t kIirModemStatus = 0x00;
constexpr uint8_t kIirTransmitEmpty = 0x02;
constexpr uint8_t kIirReceived = 0x04;
constexpr uint8_t kIirLineStatus = 0x06;

constexpr uint8_t kLcrDlab = 0x80;  // divisor latch access

constexpr uint8_t kMcrDtr = 0x01;
constexpr uint8_t kMcrRts = 0x02;
constexpr uint8_t kMcrOut2 = 0x08;  // gates INTR onto the bus
constexpr uint8_t kMcrMask = 0x1F;

constexpr uint8_t kLsrDataReady = 0x01;
constexpr uint8_t kLsrOverrun = 0x02;
constexpr uint8_t kLsrErrors = 0x1E;        // overrun, parity, framing, break
constexpr uint8_t kLsrThrEmpty = 0x20;      // THRE: the holding register is free
constexpr uint8_t kLsrTransmitIdle = 0x40;  // TEMT: holding and shift register free

constexpr uint8_t kMsrDeltaCts = 0x01;
constexpr uint8_t kMsrDeltaDsr = 0x02;
constexpr uint8_t kMsrTrailingRi = 0x04;  // RI went from on to off
constexpr uint8_t kMsrDeltaDcd = 0x08;
constexpr uint8_t kMsrDeltas = 0x0F;
constexpr uint8_t kMsrInputs = 0xF0;

constexpr uint64_t kNanosPerSecond = 1000000000;
constexpr uint64_t kDivisorClock = 115200;  // 1.8432 MHz / 16

struct Uart {
  uint16_t base = 0;
  int irq = 0;
  UartLine line;
  bool paced = false;

  uint8_t rbr = 0, thr = 0, ier = 0, iir = kIirNone, lcr = 0, mcr = 0;
  uint8_t lsr = kLsrThrEmpty | kLsrTransmitIdle, msr = 0, dll = 0, dlm = 0, scr = 0;

  // The chip remembers that the holding register became empty until the
  // interrupt has been identified once (IIR read) or THR is written again;
  // software cannot read this latch, but without it a THRE interrupt would
  // be reported for as long as the register stays empty.
  bool thrEmptyInterrupt = false;

  // A paced transmitter's shift register is busy with a byte until then
  // (0: the shift register is free).
  uint64_t shiftBusyUntil = 0;
  // The paced line's schedule: when the last byte finished, when the byte
  // in the holding register counts as written, and how late the chip saw
  // the holding register empty the last time (see ShiftOut).
  uint64_t shiftFreeAt = 0;
  uint64_t thrWrittenAt = 0;
  uint64_t thrEmptyLateness = 0;

  PicInput irqInput;       // the PIC's input for `irq`
  bool intr = false;       // INTR gated by OUT2, as driven onto the IRQ line
  bool sharesIrq = false;  // another UART is set to the same IRQ line

  // The line's change count when it was last asked for input and modem
  // inputs (for a line that keeps one).
  uint32_t lineSeen = 0;
  // Bytes that came while the machine was stopped are being handed in one
  // by one: reading RBR does not take the next one.
  bool arrivingOneByOne = false;
};

// The UARTs the board has put in, in the order they were attached.
struct UartSlots {
  std::vector<std::unique_ptr<Uart>> attached;
};
UartSlots uarts;

uint16_t Divisor(const Uart& u) {
  return static_cast<uint16_t>(u.dlm << 8 | u.dll);
}

uint64_t ByteNanos(const Uart& u) {
  uint64_t divisor = Divisor(u) ? Divisor(u) : 65536;
  return 10 * divisor * kNanosPerSecond / kDivisorClock;  // start, 8 bits, stop
}

// The IRQ line is shared by every UART set to it (COM1 and COM3 both use
// IRQ 4): it is high while any of them drives it. `u` has just changed what
// it drives; the others are asked only when it lets go.
[[gnu::noinline]] void DriveSharedIrqLine(const Uart& u) {
  bool level = false;
  for (auto& other : uarts.attached)
    if (other->irq == u.irq && other->intr) level = true;
  PicSetInput(u.irqInput, level);
}

inline void DriveIrqLine(const Uart& u) {
  if (u.intr || !u.sharesIrq)
    PicSetInput(u.irqInput, u.intr);
  else
    DriveSharedIrqLine(u);
}

// The only place IIR is set: the pending conditions in the chip's order.
// Inline: the transmitter's every byte raises and lowers the line.
[[gnu::always_inline]] inline void UpdateInterrupt(Uart& u) {
  uint8_t iir = kIirNone;
  if ((u.ier & kIerLineStatus) && (u.lsr & kLsrErrors))
    iir = kIirLineStatus;
  else if ((u.ier & kIerReceived) && (u.lsr & kLsrDataReady))
    iir = kIirReceived;
  else if ((u.ier & kIerTransmitEmpty) && u.thrEmptyInterrupt)
    iir = kIirTransmitEmpty;
  else if ((u.ier & kIerModemStatus) && (u.msr & kMsrDeltas))
    iir = kIirModemStatus;
  u.iir = iir;
  bool intr = iir != kIirNone && (u.mcr & kMcrOut2);
  if (intr != u.intr) {
    u.intr = intr;
    DriveIrqLine(u);
  }
}

// The most a paced transmitter catches up on its schedule after a late look:
// a host busy elsewhere for up to this long costs the caller no rate, and
// what is made up goes in a short burst, never a run of unpaced output.
constexpr uint64_t kCatchUpNanos = 100'000'000;

// Moves the holding register into the shift register (and on to the line)
// when both are ready. True when the chip's state changed.
//
// Paced, the bytes follow the line's schedule, not the moments the chip is
// looked at: a byte starts when the one before it ends (or when it was
// written, if the line was idle by then). The chip is looked at only at
// safe points and idle, so it sees the end of a byte a little late, and the
// program's answer to the holding register's emptying (the next THR write)
// comes that much late too; counting the write from when the chip should
// have seen it keeps the lateness of every look from adding up byte after
// byte, which at 9600 bit/s and above cost a tenth of the rate or more.
bool ShiftOut(Uart& u) {
  bool changed = false;
  const uint64_t now = u.paced ? ClockNanos() : 0;
  if (u.shiftBusyUntil) {
    if (now < u.shiftBusyUntil) {
      WakeAt(u.shiftBusyUntil);
      return false;
    }
    u.shiftFreeAt = u.shiftBusyUntil;
    u.shiftBusyUntil = 0;
    changed = true;
    NoteActivity();
  }
  if (u.lsr & kLsrThrEmpty) {
    u.lsr |= kLsrTransmitIdle;
    return changed;
  }
  if (!u.line.transmit(u.line.context, u.thr)) return changed;  // a slow caller holds it
  u.lsr |= kLsrThrEmpty;
  u.thrEmptyInterrupt = true;
  if (u.paced) {
    const uint64_t start = std::max(u.shiftFreeAt, u.thrWrittenAt);
    u.thrEmptyLateness = now - std::min(start, now);
    u.shiftBusyUntil = start + ByteNanos(u);
    WakeAt(u.shiftBusyUntil);
    // Behind the schedule, the byte is already out: the next look says so.
    if (u.shiftBusyUntil <= now) NoteActivity();
  } else {
    u.lsr |= kLsrTransmitIdle;
    // The holding register is free again, here too when a held line took
    // the byte at a look: the program's next wait only looks, so its driver
    // refills the register before the machine sleeps.
    NoteActivity();
  }
  return true;
}

// Takes the line's next byte into the receive buffer when it is free.
bool ReceiveIn(Uart& u) {
  if ((u.lsr & kLsrDataReady) || u.arrivingOneByOne) return false;
  uint8_t byte = 0;
  if (!u.line.receive(u.line.context, byte)) return false;
  u.rbr = byte;
  u.lsr |= kLsrDataReady;
  NoteActivity();
  return true;
}

bool SampleModemInputs(Uart& u) {
  uint8_t now = u.line.modemInputs(u.line.context) & kMsrInputs;
  uint8_t before = u.msr & kMsrInputs;
  if (now == before) return false;
  uint8_t changed = now ^ before;
  if (changed & kModemCts) u.msr |= kMsrDeltaCts;
  if (changed & kModemDsr) u.msr |= kMsrDeltaDsr;
  if ((before & kModemRi) && !(now & kModemRi)) u.msr |= kMsrTrailingRi;
  if (changed & kModemDcd) u.msr |= kMsrDeltaDcd;
  u.msr = (u.msr & kMsrDeltas) | now;
  NoteActivity();
  return true;
}

// True when the line may answer differently than when last asked (and
// notes that it is being asked now).
bool LineMayHaveNews(Uart& u) {
  if (!u.line.changes) return true;
  const uint32_t now = u.line.changes->load(std::memory_order_relaxed);
  if (now == u.lineSeen) return false;
  u.lineSeen = now;
  return true;
}

void RefreshFully(Uart& u, bool askLine) {
  bool changed = false;
  if (!(u.lsr & kLsrThrEmpty) || u.shiftBusyUntil) changed = ShiftOut(u);
  if (LineMayHaveNews(u) || askLine) {
    changed |= ReceiveIn(u);
    changed |= SampleModemInputs(u);
  }
  if (changed) UpdateInterrupt(u);
}

// True when the chip is up to date with its line and the time: nothing
// shifting, and the line's change count where it was when last asked.
inline bool UpToDate(const Uart& u) {
  return (u.lsr & kLsrThrEmpty) && !u.shiftBusyUntil && u.line.changes &&
         u.line.changes->load(std::memory_order_relaxed) == u.lineSeen;
}

// Brings the chip up to date with its line and the time. IIR already
// follows every change made through the registers, so it is worked out
// again only when the line or the time changed something. `askLine`: the
// line is asked even if its change count stands still.
inline void Refresh(Uart& u, bool askLine = false) {
  if (!askLine && UpToDate(u)) return;
  RefreshFully(u, askLine);
}

// The registers, each at its own port (a read or write goes straight to
// its register's function). The offset is always 0.
Uart& Chip(void* device) {
  return *static_cast<Uart*>(device);
}

uint8_t ReadData(void* device, uint16_t) {
  Uart& u = Chip(device);
  if (u.lcr & kLcrDlab) return u.dll;
  const uint8_t value = u.rbr;
  ClearBits(u.lsr, kLsrDataReady);
  ReceiveIn(u);
  UpdateInterrupt(u);
  return value;
}

uint8_t ReadIer(void* device, uint16_t) {
  Uart& u = Chip(device);
  return (u.lcr & kLcrDlab) ? u.dlm : u.ier;
}

uint8_t ReadIir(void* device, uint16_t) {
  Uart& u = Chip(device);
  Refresh(u);
  const uint8_t value = u.iir;
  if (value == kIirTransmitEmpty) {
    u.thrEmptyInterrupt = false;
    UpdateInterrupt(u);
  }
  return value;
}

uint8_t ReadLcr(void* device, uint16_t) {
  return Chip(device).lcr;
}

uint8_t ReadMcr(void* device, uint16_t) {
  return Chip(device).mcr;
}

// LSR and MSR: every status read comes here, and the usual answer (up to
// date, nothing to clear) is given without a call.
[[gnu::noinline]] uint8_t ReadLsrFully(Uart& u) {
  Refresh(u);
  const uint8_t value = u.lsr;
  if (value & kLsrErrors) {
    ClearBits(u.lsr, kLsrErrors);
    UpdateInterrupt(u);
  }
  return value;
}

uint8_t ReadLsr(void* device, uint16_t) {
  Uart& u = Chip(device);
  if (UpToDate(u) && !(u.lsr & kLsrErrors)) [[likely]]
    return u.lsr;
  return ReadLsrFully(u);
}

[[gnu::noinline]] uint8_t ReadMsrFully(Uart& u) {
  Refresh(u);
  const uint8_t value = u.msr;
  if (value & kMsrDeltas) {
    u.msr &= kMsrInputs;
    UpdateInterrupt(u);
  }
  return value;
}

uint8_t ReadMsr(void* device, uint16_t) {
  Uart& u = Chip(device);
  if (UpToDate(u) && !(u.msr & kMsrDeltas)) [[likely]]
    return u.msr;
  return ReadMsrFully(u);
}

uint8_t ReadScr(void* device, uint16_t) {
  return Chip(device).scr;
}

void WriteData(void* device, uint16_t, uint8_t value) {
  Uart& u = Chip(device);
  if (u.lcr & kLcrDlab) {
    u.dll = value;
    return;
  }
  u.thr = value;
  ClearBits(u.lsr, kLsrThrEmpty | kLsrTransmitIdle);
  u.thrEmptyInterrupt = false;
  NoteActivity();
  if (u.paced) {
    // As late as the chip was in emptying the holding register, so late is
    // the program's answer (ShiftOut).
    const uint64_t now = ClockNanos();
    u.thrWrittenAt = now - std::min({u.thrEmptyLateness, kCatchUpNanos, now});
  }
  if (!u.paced && !u.shiftBusyUntil) {
    // ShiftOut for a transmitter with no pacing: the byte goes at once.
    if (u.line.transmit(u.line.context, u.thr)) {
      u.lsr |= kLsrThrEmpty | kLsrTransmitIdle;
      u.thrEmptyInterrupt = true;
    }
  } else {
    ShiftOut(u);
  }
  UpdateInterrupt(u);
}

void WriteIer(void* device, uint16_t, uint8_t value) {
  Uart& u = Chip(device);
  if (u.lcr & kLcrDlab) {
    u.dlm = value;
    return;
  }
  bool wasEnabled = u.ier & kIerTransmitEmpty;
  u.ier = value & 0x0F;
  // Enabling the interrupt with the holding register empty raises it.
  if (!wasEnabled && (u.ier & kIerTransmitEmpty) && (u.lsr & kLsrThrEmpty))
    u.thrEmptyInterrupt = true;
  UpdateInterrupt(u);
}

// The FIFO control register of a 16550; the 8250 has none. LSR and MSR
// are not written (factory test only).
void WriteNothing(void*, uint16_t, uint8_t) {}

void WriteLcr(void* device, uint16_t, uint8_t value) {
  Uart& u = Chip(device);
  u.lcr = value;
  if (!(value & kLcrDlab) && u.line.lineSettings)
    u.line.lineSettings(u.line.context, Divisor(u), value);
}

void WriteMcr(void* device, uint16_t, uint8_t value) {
  Uart& u = Chip(device);
  uint8_t before = u.mcr;
  u.mcr = value & kMcrMask;
  if (((before ^ u.mcr) & (kMcrDtr | kMcrRts)) && u.line.modemOutputs)
    u.line.modemOutputs(u.line.context, u.mcr & kMcrDtr, u.mcr & kMcrRts);
  UpdateInterrupt(u);
}

void WriteScr(void* device, uint16_t, uint8_t value) {
  Chip(device).scr = value;
}

struct Register {
  uint8_t (*read)(void* device, uint16_t offset);
  void (*write)(void* device, uint16_t offset, uint8_t value);
};
constexpr Register kRegisters[8] = {
    {ReadData, WriteData}, {ReadIer, WriteIer},     {ReadIir, WriteNothing}, {ReadLcr, WriteLcr},
    {ReadMcr, WriteMcr},   {ReadLsr, WriteNothing}, {ReadMsr, WriteNothing}, {ReadScr, WriteScr},
};
static_assert(kUartData == 0 && kUartIer == 1 && kUartIir == 2 && kUartLcr == 3 && kUartMcr == 4 &&
              kUartLsr == 5 && kUartMsr == 6 && kUartScr == 7);

}  // namespace

int UartAttach(uint16_t base, int irq, const UartLine& line, bool paced) {
  auto u = std::make_unique<Uart>();
  u->base = base;
  u->irq = irq;
  u->irqInput = PicInputFor(irq);
  u->line = line;
  u->paced = paced;
  // As a board leaves the port: 9600 bit/s 8N1, DTR and RTS up, no IRQ.
  u->dll = 12;
  u->lcr = 0x03;
  u->mcr = kMcrDtr | kMcrRts;
  u->msr = line.modemInputs(line.context) & kMsrInputs;
  if (line.changes) u->lineSeen = line.changes->load() - 1;  // ask once
  for (uint16_t offset = 0; offset < 8; ++offset)
    MapPorts(uint16_t(base + offset), 1,
             PortDevice{kRegisters[offset].read, kRegisters[offset].write, u.get()});
  for (auto& other : uarts.attached) {
    if (other->irq != irq) continue;
    other->sharesIrq = true;
    u->sharesIrq = true;
  }
  uarts.attached.push_back(std::move(u));
  return static_cast<int>(uarts.attached.size()) - 1;
}

void UartDetachAll() {
  for (auto& u : uarts.attached) {
    UnmapPorts(u->base, 8);
    if (u->intr) {
      u->intr = false;
      PicSetLine(u->irq, false);
    }
  }
  uarts.attached.clear();
}

void UartLineChanged(int uart) {
  if (uart >= 0 && uart < UartCount()) Refresh(*uarts.attached[static_cast<size_t>(uart)], true);
}

void UartTick(int uart) {
  UartLineChanged(uart);
}

void UartReceiveArrivedWhileStopped(int uart) {
  if (uart < 0 || uart >= UartCount()) return;
  Uart& u = *uarts.attached[static_cast<size_t>(uart)];
  u.arrivingOneByOne = true;
  uint8_t byte = 0;
  while (u.line.receive(u.line.context, byte)) {
    if (u.lsr & kLsrDataReady) u.lsr |= kLsrOverrun;
    u.rbr = byte;
    u.lsr |= kLsrDataReady;
    UpdateInterrupt(u);
    SafePoint();  // the interrupt handler's turn
  }
  u.arrivingOneByOne = false;
  NoteActivity();
}

int UartCount() {
  return static_cast<int>(uarts.attached.size());
}

}  // namespace pc
