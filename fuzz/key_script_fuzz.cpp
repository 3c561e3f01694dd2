// The PC_KEYS script parser: any text gives keys; plain printable ASCII
// with no brace types one key per character.
#include <string>

#include "fuzz/fuzz_support.h"
#include "pc/keyboard.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string script(reinterpret_cast<const char*>(data), size);
  std::vector<uint16_t> keys = pc::ParseKeyScript(script);
  bool plain = true;
  for (size_t i = 0; i < size; ++i)
    if (data[i] < 0x20 || data[i] > 0x7E || data[i] == '{') plain = false;
  if (plain) {
    fuzz::Check(keys.size() == script.size(), "plain text did not type one key a character");
    for (size_t i = 0; i < keys.size(); ++i)
      fuzz::Check((keys[i] & 0xFF) == static_cast<unsigned char>(script[i]), "a plain key changed");
  }
  return 0;
}
