// Placeholder until the serial driver is used: only local sessions.
#include "door/comm_port.h"

void OpenCommPort(const std::string&, const std::string&) {}
bool CarrierPresent() { return true; }
void ComDrain() {}
