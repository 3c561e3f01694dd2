// A caller's line in memory for tests of the driver and the door: a UART
// on the emulated PC whose far side is a byte queue each way and a set of
// modem inputs the test moves.
#pragma once
#include <deque>
#include <string>

#include "pc/bits.h"
#include "pc/uart.h"

namespace serialtest {

struct MemoryLine {
  std::deque<uint8_t> incoming;  // what the caller has typed, not yet in the UART
  std::string sent;              // what the UART has shifted out
  bool accepting = true;         // false: a caller that takes nothing
  long room = -1;                // bytes a slow caller takes before it holds; -1: no limit
  uint8_t inputs = pc::kModemDcd | pc::kModemDsr | pc::kModemCts;
  bool dtr = false, rts = false;  // the modem outputs the UART drives
  int settingsCalls = 0;          // line settings the UART has passed on
  uint16_t divisor = 0;
  uint8_t lcr = 0;
  int uart = -1;

  // Puts the UART at `base` driving `irq`.
  void Attach(uint16_t base, int irq) { uart = pc::UartAttach(base, irq, Backend()); }

  // The caller types; the UART hears of it at once, as from a poll source.
  void Type(const std::string& bytes) {
    for (char c : bytes) incoming.push_back(static_cast<uint8_t>(c));
    pc::UartLineChanged(uart);
  }
  void SetInputs(uint8_t value) {
    inputs = value;
    pc::UartLineChanged(uart);
  }
  void DropCarrier() { SetInputs(pc::WithoutBits(inputs, pc::kModemDcd)); }
  void Accept(bool on) {
    accepting = on;
    pc::UartLineChanged(uart);
  }
  // A slow caller takes `bytes` more, then holds again.
  void Room(long bytes) {
    room = bytes;
    pc::UartLineChanged(uart);
  }

  pc::UartLine Backend() {
    pc::UartLine line;
    line.context = this;
    line.receive = [](void* c, uint8_t& byte) {
      auto* self = static_cast<MemoryLine*>(c);
      if (self->incoming.empty()) return false;
      byte = self->incoming.front();
      self->incoming.pop_front();
      return true;
    };
    line.transmit = [](void* c, uint8_t byte) {
      auto* self = static_cast<MemoryLine*>(c);
      if (!self->accepting || self->room == 0) return false;
      if (self->room > 0) --self->room;
      self->sent.push_back(static_cast<char>(byte));
      return true;
    };
    line.modemInputs = [](void* c) { return static_cast<MemoryLine*>(c)->inputs; };
    line.modemOutputs = [](void* c, bool dtrUp, bool rtsUp) {
      static_cast<MemoryLine*>(c)->dtr = dtrUp;
      static_cast<MemoryLine*>(c)->rts = rtsUp;
    };
    line.lineSettings = [](void* c, uint16_t rateDivisor, uint8_t lineControl) {
      auto* self = static_cast<MemoryLine*>(c);
      ++self->settingsCalls;
      self->divisor = rateDivisor;
      self->lcr = lineControl;
    };
    return line;
  }
};

}  // namespace serialtest
