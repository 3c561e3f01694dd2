// PCBOARD.SYS in both layouts (the first byte chooses): read, written back,
// read again gives the same caller, and the write-back changes no byte
// outside the fields it patches.
#include <string>

#include "fuzz/drop_file_round_trip.h"

namespace {

// The fields the write-back patches: the switches and the sysop's request,
// then the password and chat credit (14.x) or the seconds left (12.x).
bool Patched(bool v14, size_t offset) {
  if (offset < 9) return true;
  if (v14) return (offset >= 40 && offset < 52) || offset == 78 || offset == 79;
  return offset == 9 || (offset >= 76 && offset < 80);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::Input in{data, size};
  const bool v14 = !(in.Byte() & 1);
  const std::string bytes = in.Rest();
  const std::string written = v14 ? fuzz::RoundTrip(
                                        "PCBOARD.SYS", "PCB14", bytes,
                                        [] { door::ReadPcbSys14("", ""); }, door::WritePcbSys14)
                                  : fuzz::RoundTrip(
                                        "PCBOARD.SYS", "PCB121", bytes,
                                        [] { door::ReadPcbSys12("", ""); }, door::WritePcbSys12);
  if (written.empty()) return 0;
  fuzz::Check(written.size() >= bytes.size(), "the write-back shortened the file");
  for (size_t i = 0; i < bytes.size(); ++i)
    if (!Patched(v14, i) && written[i] != bytes[i])
      fuzz::Fail("byte " + std::to_string(i) + " outside the patched fields changed");
  return 0;
}
