// The board's drop file written back at the end of the session.
#pragma once

namespace door {

void WritePcbSys14();
void WritePcbSys12();
void WriteDoorSys();
void WriteCallInfo();
void WriteDorInfo();

}  // namespace door
