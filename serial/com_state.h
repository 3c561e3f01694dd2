// The driver's records, shared by its pieces: the port table, the two port
// slots with their port records, the IRQ sharing lists and the driver-wide
// state. Not for the driver's users (they have com_driver.h).
#pragma once
#include <cstdint>

#include "pc/interrupts.h"

namespace serial {

constexpr int kComPortCount = 16;  // logical ports 1-16
constexpr int kComSlotCount = 2;
constexpr int kComIrqCount = 16;
constexpr uint16_t kComQueueSize = 8192;
constexpr int kComLongestRead = 1024;
// The register waits are bounded, so a port address where no UART answers
// (or a register that never reads as "nothing pending") cannot hang the
// door. A pass takes one received byte: the limit lets a line's whole
// backlog through and ends a stuck register within milliseconds.
constexpr long kComPassLimit = 1L << 17;
// A pass clears a modem-status or transmitter-empty condition; a UART that
// still shows one this many passes running is not answering.
constexpr int kComStuckPassLimit = 4;

// UART register offsets and the bits the driver uses.
constexpr uint16_t kRegData = 0, kRegIer = 1, kRegIir = 2, kRegLcr = 3, kRegMcr = 4, kRegLsr = 5,
                   kRegMsr = 6;
constexpr uint8_t kLcrDivisorLatch = 0x80;
constexpr uint8_t kLsrDataReady = 0x01;
constexpr uint8_t kLsrThrEmpty = 0x20;
constexpr uint8_t kLsrNoUart = 0x80;  // an empty I/O address reads FFh
constexpr uint8_t kIirNonePending = 0x01;
constexpr uint8_t kIerAll = 0x0F;         // received data, THR empty, line and modem status
constexpr uint8_t kMcrDtrRtsOut2 = 0x0B;  // OUT2 gates the UART's interrupt onto the bus
// The modem status register: the four inputs, and what changed since its
// last read.
constexpr uint8_t kMsrDcd = 0x80, kMsrRi = 0x40, kMsrDsr = 0x20, kMsrCts = 0x10;
constexpr uint8_t kMsrDeltaDcd = 0x08, kMsrTrailingRi = 0x04, kMsrDeltaDsr = 0x02,
                  kMsrDeltaCts = 0x01;
constexpr uint8_t kIirCondition = 0x0E;    // the pending condition, when bit 0 is clear
constexpr uint8_t kIirNeverSet = 0x30;     // bits no 8250, 16450 or 16550 ever sets
constexpr uint8_t kIirModemStatus = 0x00;  // cleared by reading MSR
constexpr uint8_t kIirThrEmpty = 0x02;     // cleared by reading IIR

// 8259 ports and the non-specific end-of-interrupt command.
constexpr uint16_t kPicMasterCommand = 0x20, kPicMasterMask = 0x21;
constexpr uint16_t kPicSlaveCommand = 0xA0, kPicSlaveMask = 0xA1;
constexpr uint8_t kPicEndOfInterrupt = 0x20;
constexpr int kPicCascadeIrq = 2;

struct PortTableEntry {
  uint16_t baseAddress;
  int irq;
};
// Indexed by the logical port number; entry 0 is unused.
extern PortTableEntry portTable[kComPortCount + 1];

struct PortRecord {
  uint16_t baseAddress;
  uint16_t ierAddress, iirAddress, lcrAddress, mcrAddress, lsrAddress, msrAddress;
  int irq;

  uint8_t receiveBuffer[kComQueueSize];
  uint16_t receiveStart, receiveLast, receiveWrite, receiveRead, receiveCount;
  uint8_t transmitBuffer[kComQueueSize];
  uint16_t transmitStart, transmitLast, transmitWrite, transmitRead, transmitCount;

  uint16_t bytesSent;          // since the last ComOutStatus
  uint16_t ticksSinceService;  // timer ticks since the service routine ran
  uint16_t kickCountdown;      // non-zero: ticks left until a forced service
  uint8_t lastLineStatus, lastModemStatus;
  uint8_t open, suspended;

  // The UART as found at open, put back at close; and the line settings.
  uint8_t savedMcr, savedIer, savedLcr, savedDivisorLow, savedDivisorHigh;
  int16_t rateCode;
  int parity, stopBits, dataBits;
};

struct PortSlot {
  int port;  // 0: free
  PortRecord record;
  // The handler the slot's IRQ vector held before the driver's; a zero
  // segment means nothing is saved.
  pc::FarPointer savedVector;
  uint8_t savedVectorNumber;
};
extern PortSlot portSlots[kComSlotCount];

// Per IRQ line: the slots open on it, in the order they were opened.
struct IrqSharing {
  int slots[kComSlotCount];
  int count;
};
extern IrqSharing irqSharing[kComIrqCount];

struct ComDriverState {
  bool initialised;
  // The service routine's nesting and the slot it serves, so that a forced
  // service never enters a service of the same port.
  int servicingCount;
  int servicingSlot;
  bool tickAtWork;
  // The timer-tick and program-end handlers, installed at the first open.
  bool handlersInstalled;
  pc::FarPointer savedTick, savedProgramEnd, savedDos;
  // Programs started through DOS exec and not ended yet.
  int execNesting;
};
extern ComDriverState comDriver;

// --- Shared within the driver ------------------------------------------------
void ComResetPortTable();
void ComApplyPs2Layout();
// Slot lookup: the port's slot, or a new one (-1, -26, -9 as the result).
int16_t ComFindSlot(int port, int& slot);
// Both queues and every other field of a record to their initial state.
void ComResetRecord(PortRecord& record);
void ComEmptyTransmit(PortRecord& record);
void ComEmptyReceive(PortRecord& record);  // also reads the receive buffer once
// The 18 rate codes; false for one not in the table.
bool ComDivisorFor(int16_t rateCode, uint16_t& divisor);
// The interrupt number of an IRQ line (08h-0Fh, 70h-77h).
uint8_t ComVectorNumber(int irq);
void ComMaskIrq(int irq);
void ComUnmaskIrq(int irq);
// ComClose steps 1 to 3: IRQ masked, UART registers back as found, closed.
void ComRestorePort(PortRecord& record);
// The service routine, and a forced service (interrupts off, never inside a
// service of the same port).
void ComServicePort(int slot);
void ComForceService(int slot);
pc::InterruptHandler ComIrqHandler(int irq);
void ComTimerTick(pc::Registers& regs);
void ComInstallProgramHandlers();
// The program-end clean-up; a second run finds nothing to undo.
void ComCleanUp();

}  // namespace serial
