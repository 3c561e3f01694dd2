// The command line and the configuration file: start-up with any command
// tail, configuration and drop file either starts the session or ends the
// program with its message; never anything else.
#include <string>

#include "door/door_init.h"
#include "fuzz/fuzz_support.h"
#include "pc/dos.h"
#include "pc/dos_files.h"
#include "shop/main_menu.h"
#include "shop/shop_settings.h"
#include "shop/shop_state.h"

using namespace door;
using namespace shop;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::Input in{data, size};
  const std::string tail = in.Part('\n');
  const std::string config = in.Part('\0');
  const std::string dropFile = in.Rest();
  fuzz::CleanScratchDirectory();
  fuzz::WriteHostFile("DOOR.CFG", config);
  for (const char* name : {"PCBOARD.SYS", "DOOR.SYS", "CALLINFO.BBS", "DORINFO1.DEF"})
    fuzz::WriteHostFile(name, dropFile);
  // Lines on every port: a -COM option or a DOOR32.SYS handle could
  // otherwise wire the caller's line to one of the fuzzer's descriptors.
  fuzz::BootDoor(fuzz::WiredPorts(4));
  shop::ResetState();
  fuzz::AtEachWait(nullptr, 5000);  // the local log-on gets empty answers
  try {
    DoorInit(tail);
    ReadShopSettings(ParseCommandTail(tail).configName);
  } catch (const pc::ProgramEnd&) {
  } catch (const pc::DosError&) {
  }
  fuzz::StopWaitHook();
  pc::FileCloseAll();
  shop::ResetState();
  return 0;
}
