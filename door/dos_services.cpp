// What the door asks DOS about the machine: files, the multitasker, file
// sharing.
#include "door/dos_services.h"

#include "door/door_state.h"
#include "pc/dos.h"
#include "pc/dos_files.h"
#include "pc/interrupts.h"

namespace door {

namespace {

// The DESQview signature in CX and DX of its presence test.
constexpr uint16_t kDesqviewCx = 0x4445;  // "DE"
constexpr uint16_t kDesqviewDx = 0x5351;  // "SQ"

}  // namespace

bool FileExists(const std::string& path) {
  const int error = pc::FindFirst(path, 0xFF);
  // A missing directory means a missing file too.
  return error != pc::kDosFileNotFound && error != pc::kDosNoMoreFiles &&
         error != pc::kDosPathNotFound;
}

int MultitaskerVersion() {
  if (doorSession.multitaskerVersion >= 0) return doorSession.multitaskerVersion;
  pc::Registers regs;
  regs.ax = 0x2B01;
  regs.cx = kDesqviewCx;
  regs.dx = kDesqviewDx;
  pc::Int(0x21, regs);
  int version = 0;
  if (regs.al() != 0xFF) version = regs.bx == 2 ? 200 : regs.bh() * 100 + regs.bl();
  doorSession.multitaskerVersion = version;
  return version;
}

bool MultitaskerPresent() {
  return MultitaskerVersion() != 0;
}

uint16_t MultitaskerVideoBuffer() {
  if (!MultitaskerPresent()) return 0;
  pc::Registers regs;
  regs.ax = 0x2B04;
  regs.cx = kDesqviewCx;
  regs.dx = kDesqviewDx;
  pc::Int(0x21, regs);
  return regs.dx;
}

bool ShareLoaded() {
  if ((pc::DosVersion() & 0xFF) < 3) return false;
  pc::Registers regs;
  regs.ax = 0x1000;
  pc::Int(0x2F, regs);
  return regs.al() == 0xFF;
}

void SetShareRetry(int retries, int delay) {
  pc::Registers regs;
  regs.ax = 0x440B;
  regs.dx = static_cast<uint16_t>(retries);
  regs.cx = static_cast<uint16_t>(delay);
  pc::Int(0x21, regs);
}

}  // namespace door
