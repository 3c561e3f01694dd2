// Placeholder until the drop-file readers land.
#include "door/drop_file_readers.h"

void ReadPcbSys14(const std::string&, const std::string&) {}
void ReadPcbSys12(const std::string&, const std::string&) {}
void ReadDoorSys(const std::string&, const std::string&) {}
void ReadCallInfo(const std::string&, const std::string&) {}
void ReadDorInfo(const std::string&, const std::string&) {}
