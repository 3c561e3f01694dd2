// The door's use of the serial driver: opening the drop file's port with
// the session's rate and line format (and the IRQ= / ADDR=&H options), the
// carrier, and waiting for the transmit queue to empty.
#include "door/comm_port.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>

#include "door/caller_record.h"
#include "door/door_state.h"
#include "door/session_end.h"
#include "door/startup_failure.h"
#include "pc/com_settings.h"
#include "pc/com_wiring.h"
#include "pc/dos.h"
#include "pc/idle.h"
#include "pc/line_choice.h"
#include "pc/sysop_log.h"
#include "serial/com_driver.h"
#include "serial/com_state.h"
#include "text/number_text.h"

namespace door {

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
  double value = text::NumberValue(option.substr(skip));
  if (!std::isfinite(value) || value < -2147483648.0 || value > 2147483647.0) return 0;
  return std::lround(value);
}

// The port is not open yet, so a start-up failure is told on the local
// screen (and standard error) only: sending it would find no carrier and
// end the session as if the caller had hung up.
[[noreturn]] void OpenFailed(const std::string& message, int fg) {
  StartupMessage(message, fg);
  StartupFailed(kExitNoPort);
}

// Where the options put the caller record's port: moved only by both
// IRQ= and ADDR=&H.
struct PortPlace {
  int port = 0;
  long irq = 0, address = 0;
  bool moved = false;
  // COM1-4 at its standard address and IRQ; a port the options move
  // elsewhere (or COM5-16) is on a UART that PC_COMn puts there with addr=
  // and irq=.
  bool standard = false;
};

PortPlace PlaceOf(const std::string& irqOption, const std::string& addrOption) {
  PortPlace place;
  place.port = callerRecord.comPort;
  place.irq = irqOption.empty() ? 0 : OptionValue(irqOption, 4);
  place.address = addrOption.empty() ? 0 : OptionValue(addrOption, 5);
  place.moved = place.irq != 0 && place.address != 0;
  const int port = place.port;
  place.standard = port >= 1 && port <= 4 &&
                   (!place.moved || (place.address == pc::kStandardBase[port - 1] &&
                                     place.irq == pc::kStandardIrq[port - 1]));
  return place;
}

// The driver's line settings for the drop file's data bits: 7 with even
// parity, or 8 with none; anything else leaves them 0 (the open fails).
void LineSettings(int dataBitsWanted, int& dataBits, int& parity, int& stopBits) {
  dataBits = parity = stopBits = 0;
  if (dataBitsWanted == 7) {
    dataBits = 7;
    parity = 2;  // even
    stopBits = 1;
  } else if (dataBitsWanted == 8) {
    dataBits = 8;
    stopBits = 1;
  }
}

std::string HexAddress(long address) {
  char text[8];
  std::snprintf(text, sizeof text, "%lXh", address & 0xFFFF);
  return text;
}

}  // namespace

bool RateKnown(int32_t rate) {
  uint16_t divisor = 0;
  return rate > 0 && serial::ComDivisorFor(RateCode(rate), divisor);
}

int CallerLinePort(const std::string& irqOption, const std::string& addrOption) {
  const PortPlace place = PlaceOf(irqOption, addrOption);
  return place.standard ? place.port : 0;
}

void OpenCommPort(const std::string& irqOption, const std::string& addrOption) {
  const PortPlace place = PlaceOf(irqOption, addrOption);
  const int port = place.port;
  bool hasLine = false;
  if (place.standard) {
    const pc::PortWiring wiring = pc::PortLineOf(port);
    // A line PC_COMn names that could not be connected is no caller's line.
    if (wiring.line == pc::PortLine::Broken)
      OpenFailed("PC_COM" + std::to_string(port) + ": " + wiring.error, 12);
    if (wiring.line == pc::PortLine::Failed)
      OpenFailed("COM" + std::to_string(port) + " on " + wiring.value + ": " + wiring.error, 12);
    // None: the open below finds no UART and says so.
    hasLine = wiring.line != pc::PortLine::None;
  }
  if (place.moved) {
    int16_t result =
        serial::ComSetPort(port, static_cast<uint16_t>(place.address), static_cast<int>(place.irq));
    if (result != serial::kComOk) OpenFailed("Not able to set new IRQ and Address", 7);
  }

  int dataBits = 0, parity = 0, stopBits = 0;
  LineSettings(callerRecord.dataBits, dataBits, parity, stopBits);
  const int32_t rate = doorSession.portRate != 0 ? doorSession.portRate : callerRecord.connectSpeed;
  int16_t result = serial::ComOpen(port, RateCode(rate), parity, stopBits, dataBits);
  if (result != serial::kComOk) {
    const std::string error = "Error " + std::to_string(result) + " opening comm port";
    if (result != serial::kComNoUart) OpenFailed(error, 12);
    StartupMessage(error, 12);
    if (place.standard && !hasLine)
      OpenFailed("COM" + std::to_string(port) + " has no line: give -COM or PC_COM" +
                     std::to_string(port) +
                     ", or start the door with the caller on standard input and output",
                 14);
    OpenFailed("No UART answers at " + (place.moved ? "address " + HexAddress(place.address)
                                                    : "the address of COM" + std::to_string(port)),
               14);
  }
  doorSession.portOpen = true;
  WatchForcedEnd();
  pc::SetLogStderrIsCallers(pc::StandardErrorIsCallerLine());
}

int OpenPortForMessages(int port) {
  const pc::PortLine line = pc::PortLineOf(port).line;
  if (line != pc::PortLine::Settings && line != pc::PortLine::Answered) return 0;
  int32_t rate = doorSession.portRate != 0 ? doorSession.portRate : callerRecord.connectSpeed;
  if (!RateKnown(rate)) rate = 38400;
  int dataBits = 0, parity = 0, stopBits = 0;
  LineSettings(callerRecord.dataBits == 7 ? 7 : 8, dataBits, parity, stopBits);
  if (serial::ComOpen(port, RateCode(rate), parity, stopBits, dataBits) != serial::kComOk) return 0;
  serial::ModemStatus status{};
  if (ComModemStatus(port, status) != serial::kComOk || !status.dcd) {
    serial::ComClose(port);
    return 0;
  }
  return port;
}

bool CarrierPresent() {
  if (IsLocalSession()) return true;
  serial::ModemStatus status{};
  if (ComModemStatus(callerRecord.comPort, status) != serial::kComOk) return false;
  return status.dcd;
}

void ComDrain() {
  // No time limit is needed: without flow control the transmitter never
  // stops, and after a hang-up the UART shifts the bytes out into nothing.
  // Nothing of the door's own is due: the machine sleeps through timer
  // ticks to the UART's or the line's next change.
  for (;;) {
    int sent = 0, queued = 0;
    serial::ComOutStatus(callerRecord.comPort, sent, queued);
    if (queued == 0) return;
    pc::IdleUntil(UINT64_MAX);
  }
}

}  // namespace door
