// The door's use of the serial driver with the session's values.
#pragma once
#include <cstdint>
#include <string>

namespace door {

// The driver has a divisor for the rate.
bool RateKnown(int32_t rate);
// The caller record's port when it takes the caller's line: COM1-4 where
// the IRQ= / ADDR=&H options leave it at its standard place; else 0.
int CallerLinePort(const std::string& irqOption, const std::string& addrOption);
// Opens the port at doorSession.portRate, else the caller's connectSpeed,
// on the line the machine has for it.
void OpenCommPort(const std::string& irqOption, const std::string& addrOption);
// For a start-up message while the session's port is not open: opens COM
// port `port` (1-4) when the machine has a connected line for it, at the
// session's rate (38400 when it has none the driver knows). The port, or 0
// when it has no line or no carrier.
int OpenPortForMessages(int port);
bool CarrierPresent();
void ComDrain();

}  // namespace door
