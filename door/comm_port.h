// The door's use of the serial driver with the session's values.
#pragma once
#include <cstdint>
#include <string>

namespace door {

// The driver has a divisor for the rate.
bool RateKnown(int32_t rate);
// Opens the port at doorSession.portRate, else the caller's connectSpeed.
void OpenCommPort(const std::string& irqOption, const std::string& addrOption);
bool CarrierPresent();
void ComDrain();

}  // namespace door
