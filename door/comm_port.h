// The door's use of the serial driver with the session's values.
#pragma once
#include <cstdint>
#include <string>

#include "pc/line_choice.h"

namespace door {

// What the session knows of the caller's line beyond PC_COMn: the line -COM
// names, the handle DOOR32.SYS names.
pc::LineAnswers SessionLineAnswers();

// The driver has a divisor for the rate.
bool RateKnown(int32_t rate);
// Opens the port at doorSession.portRate, else the caller's connectSpeed.
void OpenCommPort(const std::string& irqOption, const std::string& addrOption);
// For a start-up message while the session's port is not open: opens the
// drop file's port (COM1 before the file is read) on its line, or on the
// line -COM, the DOOR32.SYS handle or standard input and output give, at
// the session's rate (38400 when it has none the driver knows). The port,
// or 0 when no caller's line is known or it has no carrier.
int OpenPortForMessages();
bool CarrierPresent();
void ComDrain();

}  // namespace door
