// DOOR.SYS: read, written back, read again gives the same caller.
#include <string>

#include "fuzz/drop_file_round_trip.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  fuzz::RoundTrip(
      "DOOR.SYS", "DOORSYS", bytes, [] { door::ReadDoorSys("", ""); }, door::WriteDoorSys);
  return 0;
}
