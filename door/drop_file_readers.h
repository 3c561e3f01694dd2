// The board's drop file read at start-up: each reader fills the caller
// record, opens the port for a remote caller and starts the session clock.
#pragma once
#include <string>

namespace door {

void ReadPcbSys14(const std::string& irqOption, const std::string& addrOption);
void ReadPcbSys12(const std::string& irqOption, const std::string& addrOption);
void ReadDoorSys(const std::string& irqOption, const std::string& addrOption);
// DOOR32.SYS: read only, never written back (boards do not read it).
void ReadDoor32Sys(const std::string& irqOption, const std::string& addrOption);
void ReadCallInfo(const std::string& irqOption, const std::string& addrOption);
void ReadDorInfo(const std::string& irqOption, const std::string& addrOption);

}  // namespace door
