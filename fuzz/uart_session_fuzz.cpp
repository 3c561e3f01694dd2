// A whole session through the UART: the input is what the caller types
// (all of it waiting at once, as a flood would be); the caller hangs up
// once it is taken. The session must end in order, and well before the
// wait limit: junk costs no wait per byte.
#include <string>

#include "door/door_state.h"
#include "fuzz/shop_session.h"
#include "pc/machine.h"
#include "serial/com_driver.h"
#include "tests/serial/memory_line.h"
#include "tests/test_machine.h"

namespace {

serialtest::MemoryLine line;
std::string typed;

// Everything comes at once as soon as the door has its port open (what
// waits before is dropped by the open, as on a real UART).
void CallerTypesThenGoes() {
  line.sent.clear();
  int count = 0;
  if (serial::ComInCount(1, count) != serial::kComOk) return;
  if (!typed.empty()) {
    line.Type(typed);
    typed.clear();
    return;
  }
  if (line.incoming.empty() && count == 0) line.DropCarrier();  // all taken
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::PrepareShop();
  pc::Settings settings;
  settings.display = "none";
  testsupport::BootTestMachine(settings);
  serial::ResetState();
  door::ResetState();
  line = serialtest::MemoryLine{};
  line.Attach(0x3F8, 4);
  typed.assign(reinterpret_cast<const char*>(data), size);
  fuzz::AtEachWait(CallerTypesThenGoes, 100000);
  fuzz::RunShopSession();
  return 0;
}
