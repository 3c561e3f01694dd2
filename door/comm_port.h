// The door's use of the serial driver with the session's values.
#pragma once
#include <string>

namespace door {

void OpenCommPort(const std::string& irqOption, const std::string& addrOption);
bool CarrierPresent();
void ComDrain();

}  // namespace door
