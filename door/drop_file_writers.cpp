// Placeholder until the drop-file writers land.
#include "door/drop_file_writers.h"

void WritePcbSys14() {}
void WritePcbSys12() {}
void WriteDoorSys() {}
void WriteCallInfo() {}
void WriteDorInfo() {}
