// Where each drop file keeps the caller's fields: PCBOARD.SYS of PCBoard
// 14 and 12 (binary), DOOR.SYS, DOOR32.SYS, CALLINFO.BBS and the DORINFO
// file (text). Each reader fills the caller record from its file; the
// steps around it are drop_file_readers.cpp's.
#pragma once
#include <string>

namespace door {

void ReadPcb14Format(const std::string& path);
void ReadPcb12Format(const std::string& path);
void ReadDoorSysFormat(const std::string& path);
void ReadDoor32Format(const std::string& path);
void ReadCallInfoFormat(const std::string& path);
void ReadDorInfoFormat(const std::string& path);

}  // namespace door
