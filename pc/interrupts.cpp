// The interrupt vector table, handler entry points, the interrupt flag and
// the delivery of hardware interrupts at safe points.
#include "pc/interrupts.h"

#include <stdexcept>
#include <vector>

#include "pc/clock.h"
#include "pc/idle.h"
#include "pc/memory.h"
#include "pc/pic.h"

namespace pc {

namespace {

// Handler entry points live in the ROM segment, four bytes apart, like the
// entry points of a real BIOS. The ROM's tables sit above them.
constexpr uint16_t kEntrySegment = 0xF000;
constexpr uint16_t kFirstEntryOffset = 0x1000;
constexpr uint16_t kEntryStride = 4;
constexpr size_t kMaxEntries = (0xE000 - kFirstEntryOffset) / kEntryStride;

struct InterruptState {
  // True while the outermost safe point is turning due timer ticks into
  // IRQ 0; a safe point inside a tick handler then delivers only PIC
  // requests, so a backlog of ticks runs one after the other instead of
  // nesting.
  bool generatingTicks = false;
};
InterruptState interrupts;

// Kept across boots, so that a handler's address stays the same for the
// whole process (a harness boots many times).
struct EntryPoints {
  std::vector<InterruptHandler> handlers;
};
EntryPoints entryPoints;

// Sets the interrupt flag back on every way out of a handler (an IRET).
struct FlagRestore {
  bool saved = safePoint.interruptFlag;
  ~FlagRestore() { safePoint.interruptFlag = saved; }
};

struct TickGeneration {
  TickGeneration() { interrupts.generatingTicks = true; }
  ~TickGeneration() { interrupts.generatingTicks = false; }
};

InterruptHandler HandlerAt(FarPointer entry) {
  if (entry.segment != kEntrySegment || entry.offset < kFirstEntryOffset) return nullptr;
  const unsigned distance = entry.offset - kFirstEntryOffset;
  if (distance % kEntryStride != 0) return nullptr;
  const size_t index = distance / kEntryStride;
  return index < entryPoints.handlers.size() ? entryPoints.handlers[index] : nullptr;
}

void DeliverRequests() {
  while (safePoint.interruptFlag) {
    const int irq = PicPendingIrq();
    if (irq < 0) return;
    const uint8_t vector = PicAcknowledge(irq);
    Registers regs;
    FlagRestore restore;
    safePoint.interruptFlag = false;
    CallFar(GetVector(vector), regs);
    // A device's handler has changed what the program sees (a modem status
    // a driver keeps, a byte queued): the next wait only looks, so the
    // program sees it before the machine sleeps. The timer's ticks are the
    // sleep's own business.
    if (irq != 0) NoteActivity();
  }
}

}  // namespace

SafePointFlags safePoint;

FarPointer RegisterEntry(InterruptHandler handler) {
  size_t index = 0;
  while (index < entryPoints.handlers.size() && entryPoints.handlers[index] != handler) ++index;
  if (index == entryPoints.handlers.size()) {
    if (entryPoints.handlers.size() == kMaxEntries)
      throw std::length_error("no room for another entry point");
    entryPoints.handlers.push_back(handler);
  }
  return {kEntrySegment, uint16_t(kFirstEntryOffset + index * kEntryStride)};
}

// The table itself is the first KiB of memory: offset word, then segment.
FarPointer GetVector(uint8_t number) {
  const uint8_t* entry = MemoryAt(uint32_t{number} * 4);  // read on every interrupt
  return {uint16_t(entry[2] | entry[3] << 8), uint16_t(entry[0] | entry[1] << 8)};
}

void SetVector(uint8_t number, FarPointer entry) {
  PokeWord(0, uint16_t(number * 4), entry.offset);
  PokeWord(0, uint16_t(number * 4 + 2), entry.segment);
}

void CallFar(FarPointer entry, Registers& regs) {
  if (InterruptHandler handler = HandlerAt(entry)) handler(regs);
}

// INT clears the interrupt flag for the handler; IRET restores it.
void Int(uint8_t number, Registers& regs) {
  SafePoint();
  FlagRestore restore;
  safePoint.interruptFlag = false;
  CallFar(GetVector(number), regs);
}

void Cli() {
  safePoint.interruptFlag = false;
}
void Sti() {
  safePoint.interruptFlag = true;
}
bool InterruptsEnabled() {
  return safePoint.interruptFlag;
}

// Each due tick is a pulse on IRQ 0, delivered before the next one comes, so
// the BIOS tick count keeps up with the clock after a busy stretch. Ticks
// that fall due while the flag is clear wait for it to be set again.
void DeliverDueInterrupts() {
  if (!interrupts.generatingTicks) {
    TickGeneration generation;
    while (safePoint.interruptFlag && ClockTakeDueTick()) {
      PicSetLine(0, true);
      DeliverRequests();
      PicSetLine(0, false);
    }
  }
  DeliverRequests();
}

void InterruptsReset() {
  safePoint.interruptFlag = true;
  interrupts = InterruptState{};
}

}  // namespace pc
