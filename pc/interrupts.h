// Interrupt vectors, the register block of register-based services, the
// interrupt flag and safe points.
//
// A vector holds a far address (segment:offset). Handlers are C++ functions
// given a far address of their own by RegisterEntry, so a driver can save a
// vector, install its own handler and chain to the saved one exactly as on
// DOS. A zero segment is never handed out.
#pragma once
#include <poll.h>

#include <csignal>
#include <cstdint>
#include <ctime>

#include "pc/bits.h"

namespace pc {

struct Registers {
  uint16_t ax = 0, bx = 0, cx = 0, dx = 0, si = 0, di = 0, ds = 0, es = 0;
  bool carry = false;  // set by a service that failed

  uint8_t al() const { return LowByte(ax); }
  uint8_t ah() const { return HighByte(ax); }
  uint8_t bl() const { return LowByte(bx); }
  uint8_t bh() const { return HighByte(bx); }
  uint8_t cl() const { return LowByte(cx); }
  uint8_t ch() const { return HighByte(cx); }
  uint8_t dl() const { return LowByte(dx); }
  uint8_t dh() const { return HighByte(dx); }
  void setAl(uint8_t v) { ax = (ax & 0xFF00) | v; }
  void setAh(uint8_t v) { ax = static_cast<uint16_t>((ax & 0x00FF) | (v << 8)); }
  void setBl(uint8_t v) { bx = (bx & 0xFF00) | v; }
  void setBh(uint8_t v) { bx = static_cast<uint16_t>((bx & 0x00FF) | (v << 8)); }
  void setCl(uint8_t v) { cx = (cx & 0xFF00) | v; }
  void setCh(uint8_t v) { cx = static_cast<uint16_t>((cx & 0x00FF) | (v << 8)); }
  void setDl(uint8_t v) { dx = (dx & 0xFF00) | v; }
  void setDh(uint8_t v) { dx = static_cast<uint16_t>((dx & 0x00FF) | (v << 8)); }
};

struct FarPointer {
  uint16_t segment = 0;
  uint16_t offset = 0;
  bool operator==(const FarPointer&) const = default;
};

using InterruptHandler = void (*)(Registers& regs);

// Gives a handler its own far address (the same one on every call for the
// same function).
FarPointer RegisterEntry(InterruptHandler handler);

FarPointer GetVector(uint8_t number);
void SetVector(uint8_t number, FarPointer entry);

// Runs the handler at a far address; a far address no handler owns does
// nothing (an IRET). Used to chain to a saved previous handler.
void CallFar(FarPointer entry, Registers& regs);

// Software interrupt: runs the handler in vector `number` with the register
// block. A safe point.
void Int(uint8_t number, Registers& regs);

// The interrupt flag. Hardware interrupts (timer tick, PIC requests) are
// delivered only at safe points while it is set; a hardware handler runs
// with it clear until it returns or calls Sti().
void Cli();
void Sti();
bool InterruptsEnabled();

// Delivers whatever hardware interrupts are due: timer ticks whose time has
// come and the PIC's highest-priority unmasked request. Called by every port
// access, every BIOS/DOS service, every clock read and Idle(). Inline, so
// that a service routine's port accesses (the flag clear, no hang-up) cost
// two loads each.
void SafePoint();

// The way every wait of the machine that the board's hang-up must end
// waits (com_wiring.cpp): ppoll() on `fds` (timeout as ppoll takes it),
// with SIGHUP and SIGTERM held back from the last look until the kernel
// waits, and let in there. A signal that came after the previous wait ended
// ends this one at once (-1, EINTR), so none is slept through.
int PollLettingHangUpIn(pollfd* fds, size_t count, const timespec* timeout);

// --- For SafePoint's inline part ---------------------------------------------
// What every safe point reads, in one record.
struct SafePointFlags {
  bool interruptFlag = true;
  // Counted by the board's SIGHUP / SIGTERM (com_wiring.cpp); 0: none came.
  volatile sig_atomic_t hangUpSignal = 0;
};
extern SafePointFlags safePoint;
// Every safe point: a program still running two real seconds after the
// signal is ended through int 21h 4Ch (exit code 1).
void HangUpSafePoint();
void DeliverDueInterrupts();

inline void SafePoint() {
  if (safePoint.hangUpSignal) HangUpSafePoint();
  if (safePoint.interruptFlag) DeliverDueInterrupts();
}

// The flag set again and no delivery in progress (Boot; the vector table
// itself is memory and starts empty with it).
void InterruptsReset();

}  // namespace pc
