// DOOR32.SYS: the door reads it and never writes it back, so the same file
// read twice gives the same caller, and reading leaves it as it was.
#include <string>

#include "fuzz/drop_file_round_trip.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  fuzz::ReadTwice("DOOR32.SYS", "DOOR32", bytes, [] { door::ReadDoor32Sys("", ""); });
  return 0;
}
