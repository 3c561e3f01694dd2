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
#include "tests/serial/memory_line.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static serialtest::MemoryLine lines[2];
  fuzz::Input in{data, size};
  const std::string tail = in.Part('\n');
  const std::string config = in.Part('\0');
  const std::string dropFile = in.Rest();
  fuzz::CleanScratchDirectory();
  fuzz::WriteHostFile("DOOR.CFG", config);
  for (const char* name : {"PCBOARD.SYS", "DOOR.SYS", "CALLINFO.BBS", "DORINFO1.DEF"})
    fuzz::WriteHostFile(name, dropFile);
  fuzz::BootDoor();
  ResetShopState();
  lines[0] = serialtest::MemoryLine{};
  lines[1] = serialtest::MemoryLine{};
  lines[0].Attach(0x3F8, 4);
  lines[1].Attach(0x2F8, 3);
  fuzz::AtEachWait(nullptr, 5000);  // the local log-on gets empty answers
  try {
    DoorInit(tail);
    ReadShopSettings(ParseCommandTail(tail).configName);
  } catch (const pc::ProgramEnd&) {
  } catch (const pc::DosError&) {
  }
  fuzz::StopWaitHook();
  pc::FileCloseAll();
  ResetShopState();
  return 0;
}
