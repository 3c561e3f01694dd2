// The door's use of the serial driver: opening the drop file's port with
// the session's rate and line format (and the IRQ= / ADDR=&H options), the
// carrier, and waiting for the transmit queue to empty.
#include "door/comm_port.h"

#include <cmath>
#include <cstdio>
#include <string>

#include "door/caller_output.h"
#include "door/caller_record.h"
#include "door/door_init.h"
#include "pc/dos.h"
#include "pc/idle.h"
#include "serial/com_driver.h"
#include "store/number_text.h"

namespace {

// Rates above 32767 bit/s have codes of their own; the others are passed
// as their low 16 bits, so an unknown one fails the open.
int16_t RateCode(int32_t connectSpeed) {
  if (connectSpeed == 38400) return -384;
  if (connectSpeed == 57600) return -576;
  if (connectSpeed == 115200) return -1152;
  return static_cast<int16_t>(static_cast<uint16_t>(connectSpeed & 0xFFFF));
}

// An option's number; "&H" after "ADDR=" reads as hexadecimal.
long OptionValue(const std::string& option, size_t skip) {
  if (option.size() <= skip) return 0;
  double value = NumberValue(option.substr(skip));
  if (!std::isfinite(value) || value < -2147483648.0 || value > 2147483647.0) return 0;
  return std::lround(value);
}

// The port is not open yet, so a start-up failure is told on the local
// screen only: sending it would find no carrier and end the session as if
// the caller had hung up.
[[noreturn]] void OpenFailed(const std::string& message, const std::string& reason = "") {
  LocalPrint(message, 1);
  StartupMessageToConsole(reason.empty() ? message : message + ": " + reason);
  pc::Exit(1);
}

std::string HexAddress(long address) {
  char text[8];
  std::snprintf(text, sizeof text, "%lXh", address & 0xFFFF);
  return text;
}

}  // namespace

void OpenCommPort(const std::string& irqOption, const std::string& addrOption) {
  int port = callerRecord.comPort;
  long irq = irqOption.empty() ? 0 : OptionValue(irqOption, 4);
  long address = addrOption.empty() ? 0 : OptionValue(addrOption, 5);
  if (irq != 0 && address != 0) {
    int16_t result = ComSetPort(port, static_cast<uint16_t>(address), static_cast<int>(irq));
    if (result != kComOk) OpenFailed("Not able to set new IRQ and Address");
  }

  int dataBits = 0, parity = 0, stopBits = 0;
  if (callerRecord.dataBits == 7) {
    dataBits = 7;
    parity = 2;  // even
    stopBits = 1;
  } else if (callerRecord.dataBits == 8) {
    dataBits = 8;
    stopBits = 1;
  }
  int16_t result = ComOpen(port, RateCode(callerRecord.connectSpeed), parity, stopBits, dataBits);
  if (result != kComOk) {
    SetColor(12, 0);
    std::string reason;
    if (result == kComNoUart)
      reason = "no UART answers at " + (address != 0 && irq != 0
                                            ? "address " + HexAddress(address)
                                            : "the address of COM" + std::to_string(port));
    OpenFailed("Error " + std::to_string(result) + " opening comm port", reason);
  }
}

bool CarrierPresent() {
  if (callerRecord.connectSpeed == 1) return true;
  ModemStatus status{};
  if (ComModemStatus(callerRecord.comPort, status) != kComOk) return false;
  return status.dcd;
}

void ComDrain() {
  // No time limit is needed: without flow control the transmitter never
  // stops, and after a hang-up the UART shifts the bytes out into nothing.
  for (;;) {
    int sent = 0, queued = 0;
    ComOutStatus(callerRecord.comPort, sent, queued);
    if (queued == 0) return;
    pc::Idle();
  }
}
