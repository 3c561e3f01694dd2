// The two cascaded 8259 interrupt controllers, as far as the BIOS and a
// serial driver program them: initialisation words, the mask register,
// non-specific and specific EOI, reading IRR and ISR through OCW3, fixed
// priority, and the slave on the master's IRQ 2.
#include "pc/pic.h"

#include "pc/bits.h"
#include "pc/devices.h"
#include "pc/ports.h"

namespace pc {

namespace {

// Port offsets and command bits.
constexpr uint8_t kIcw1 = 0x10;  // command port: bit 4 starts initialisation
constexpr uint8_t kIcw1NeedIcw4 = 0x01;
constexpr uint8_t kIcw1Single = 0x02;        // no ICW3: not cascaded
constexpr uint8_t kOcw3 = 0x08;              // command port with bit 3: OCW3, else OCW2
constexpr uint8_t kOcw3ReadRegister = 0x02;  // bits 1-0 = 1x select the register read
constexpr uint8_t kOcw3ReadIsr = 0x01;
constexpr uint8_t kOcw2Eoi = 0x20;       // bit 5: an end of interrupt
constexpr uint8_t kOcw2Specific = 0x40;  // bit 6: for the level in bits 2-0

constexpr int kCascadeIrq = 2;

struct Pic {
  uint8_t irr = 0;  // interrupt request register
  uint8_t isr = 0;  // in-service register
  uint8_t imr = 0;  // interrupt mask register
  uint8_t vectorBase = 0;
  bool readIsr = false;  // OCW3's choice for reads of the command port
  // Initialisation words still expected on the data port (ICW2..ICW4).
  int icwStep = 0;
  bool expectIcw3 = false;
  bool expectIcw4 = false;
  uint8_t lines = 0;  // the request inputs' present levels, for edge detection
};

Pic master, slave;

// A level's bit in the request, in-service and mask registers (level 0-7).
constexpr uint8_t LevelBit(int level) {
  return static_cast<uint8_t>(1 << level);
}

void UpdateCascade();

// The slave's INT output: a request that is unmasked and not held back by a
// level of equal or higher priority in service.
int HighestRequest(const Pic& pic) {
  const uint8_t requests = WithoutBits(pic.irr, pic.imr);
  if (requests == 0) return -1;  // the usual answer, asked at every safe point
  for (int level = 0; level < 8; ++level) {
    if (pic.isr & LevelBit(level)) return -1;
    if (requests & LevelBit(level)) return level;
  }
  return -1;
}

void WriteCommand(Pic& pic, uint8_t value) {
  if (value & kIcw1) {
    // Initialisation: masks cleared, edge detection rearmed, reads give IRR.
    pic.imr = 0;
    pic.isr = 0;
    pic.irr = 0;
    pic.readIsr = false;
    pic.icwStep = 2;
    pic.expectIcw3 = !(value & kIcw1Single);
    pic.expectIcw4 = value & kIcw1NeedIcw4;
    return;
  }
  if (value & kOcw3) {
    if (value & kOcw3ReadRegister) pic.readIsr = value & kOcw3ReadIsr;
    return;
  }
  if (!(value & kOcw2Eoi)) return;  // rotation commands without EOI: not used
  if (value & kOcw2Specific) {
    ClearBits(pic.isr, LevelBit(value & 7));
    return;
  }
  for (int level = 0; level < 8; ++level) {
    if (pic.isr & LevelBit(level)) {
      ClearBits(pic.isr, LevelBit(level));
      return;
    }
  }
}

void WriteData(Pic& pic, uint8_t value) {
  switch (pic.icwStep) {
    case 2:
      pic.vectorBase = value & 0xF8;
      pic.icwStep = pic.expectIcw3 ? 3 : pic.expectIcw4 ? 4 : 0;
      return;
    case 3:  // the cascade wiring is fixed on the PC
      pic.icwStep = pic.expectIcw4 ? 4 : 0;
      return;
    case 4:  // 8086 mode; automatic EOI is not used by the BIOS
      pic.icwStep = 0;
      return;
    default:
      pic.imr = value;  // OCW1
  }
}

uint8_t PicRead(void* device, uint16_t offset) {
  Pic& pic = *static_cast<Pic*>(device);
  UpdateCascade();
  if (offset == 1) return pic.imr;
  return pic.readIsr ? pic.isr : pic.irr;
}

void PicWrite(void* device, uint16_t offset, uint8_t value) {
  Pic& pic = *static_cast<Pic*>(device);
  if (offset == 0)
    WriteCommand(pic, value);
  else
    WriteData(pic, value);
  UpdateCascade();
}

// The master's IRQ 2 input follows the slave's INT output.
void UpdateCascade() {
  const uint8_t bit = LevelBit(kCascadeIrq);
  master.irr = HighestRequest(slave) >= 0 ? (master.irr | bit) : WithoutBits(master.irr, bit);
}

}  // namespace

PicInput PicInputFor(int irq) {
  if (unsigned(irq) > 15 || irq == kCascadeIrq) return {};
  Pic& pic = irq < 8 ? master : slave;
  return {&pic.irr, &pic.lines, LevelBit(irq & 7), irq >= 8};
}

void PicSlaveChanged() {
  UpdateCascade();
}

void PicSetLine(int irq, bool level) {
  PicSetInput(PicInputFor(irq), level);
}

int PicPendingIrq() {
  UpdateCascade();
  const int level = HighestRequest(master);
  if (level != kCascadeIrq) return level;
  const int slaveLevel = HighestRequest(slave);
  return slaveLevel < 0 ? -1 : 8 + slaveLevel;
}

uint8_t PicAcknowledge(int irq) {
  if (irq >= 8) {
    const uint8_t bit = LevelBit(irq - 8);
    ClearBits(slave.irr, bit);
    slave.isr |= bit;
    master.isr |= LevelBit(kCascadeIrq);
    UpdateCascade();
    return static_cast<uint8_t>(slave.vectorBase + (irq - 8));
  }
  const uint8_t bit = LevelBit(irq);
  ClearBits(master.irr, bit);
  master.isr |= bit;
  return static_cast<uint8_t>(master.vectorBase + irq);
}

// The controllers as the BIOS leaves them: vectors 08h and 70h, the timer,
// the keyboard and the cascade unmasked, everything else masked.
void PicReset() {
  master = Pic{};
  slave = Pic{};
}

void PicBoot() {
  master.vectorBase = 0x08;
  slave.vectorBase = 0x70;
  master.imr = 0xF8;
  slave.imr = 0xFF;
  MapPorts(0x20, 2, {PicRead, PicWrite, &master});
  MapPorts(0xA0, 2, {PicRead, PicWrite, &slave});
}

}  // namespace pc
