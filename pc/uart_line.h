// What a UART's far side offers the chip: the backend interface between
// the 8250 model (uart.cpp) and whatever carries its bytes (a caller's line
// on Linux, line.h; a line in memory in tests). The chip asks through
// these functions only; it knows nothing of descriptors or signals.
#pragma once
#include <atomic>
#include <cstdint>

namespace pc {

// Modem inputs as the MSR's upper nibble shows them.
constexpr uint8_t kModemCts = 0x10;
constexpr uint8_t kModemDsr = 0x20;
constexpr uint8_t kModemRi = 0x40;
constexpr uint8_t kModemDcd = 0x80;

struct UartLine {
  void* context = nullptr;
  // Gives the next received byte, if the line has one.
  bool (*receive)(void* context, uint8_t& byte) = nullptr;
  // Takes a byte the transmitter shifts out; false when the line cannot take
  // it now (the byte stays in the holding register until UartLineChanged).
  bool (*transmit)(void* context, uint8_t byte) = nullptr;
  // The modem inputs (kModemCts | kModemDsr | kModemRi | kModemDcd).
  uint8_t (*modemInputs)(void* context) = nullptr;
  // DTR and RTS as MCR drives them (optional).
  void (*modemOutputs)(void* context, bool dtr, bool rts) = nullptr;
  // The programmed divisor and line control (optional), each time LCR is
  // written with the divisor latch closed.
  void (*lineSettings)(void* context, uint16_t divisor, uint8_t lcr) = nullptr;
  // Optional: a count the line advances whenever what receive or modemInputs
  // would answer may have changed. While it stands still the chip's register
  // reads do not ask the line again; without it they ask on every read. A
  // counter rather than a function: every status read looks at it.
  const std::atomic<uint32_t>* changes = nullptr;
};

}  // namespace pc
