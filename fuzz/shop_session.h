// A whole shopping session for the session targets: the demo shop in the
// scratch directory, a DOOR.SYS caller on COM1 at 2400 bit/s, and the
// door's main routine run until the program ends.
#pragma once
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "fuzz/fuzz_support.h"
#include "pc/dos.h"
#include "pc/dos_files.h"
#include "shop/main_menu.h"
#include "shop/shop_state.h"

namespace fuzz {

inline void PrepareShop() {
  CleanScratchDirectory();
  const std::filesystem::path demo = std::filesystem::path(SHOPWICK_SOURCE_DIR) / "demo";
  for (const auto& entry : std::filesystem::directory_iterator(demo)) {
    const std::string name = entry.path().filename().string();
    if (name.find('.') == std::string::npos || name.ends_with(".IDX") || name.ends_with(".DAT") ||
        name.ends_with(".HLP") || name.ends_with(".INF"))
      std::filesystem::copy_file(entry.path(), name);
  }
  std::string demoConfig = ReadHostFile((demo / "DEMO.CFG").string());
  size_t line5 = 0;
  for (int i = 0; i < 4; ++i) line5 = demoConfig.find('\n', line5) + 1;
  WriteHostFile("REMOTE.CFG",
                "DOOR.SYS\r\nThe Lamplight BBS\r\nSam\r\nSysop\r\n" + demoConfig.substr(line5));
  std::string doorSys;
  for (const char* item : {"COM1:",
                           "2400",
                           "8",
                           "1",
                           "N",
                           "-1",
                           "-1",
                           "-1",
                           "-1",
                           "JANE TESTER",
                           "SPRINGFIELD, IL",
                           "555-123-4567",
                           "555-765-4321",
                           "PW",
                           "10",
                           "5",
                           "12/21/26",
                           "3600",
                           "60",
                           "GR",
                           "0",
                           "Y",
                           "",
                           "0",
                           "",
                           "0",
                           "",
                           "0",
                           "0",
                           "0",
                           "1000"})
    doorSys += std::string(item) + "\r\n";
  WriteHostFile("DOOR.SYS", doorSys);
}

// The door's main routine; true when it ended the program in order.
inline bool RunShopSession() {
  bool ended = false;
  try {
    shop::RunShop("REMOTE.CFG");
  } catch (const pc::ProgramEnd& e) {
    if (std::getenv("FUZZ_DEBUG")) std::fprintf(stderr, "ended %d\n", e.code);
    ended = true;
  } catch (const pc::DosError& e) {
    if (std::getenv("FUZZ_DEBUG")) std::fprintf(stderr, "error %s\n", e.what());
    ended = true;  // a run-time error: its message and exit code 1
  }
  StopWaitHook();
  pc::FileCloseAll();
  shop::ResetState();
  return ended;
}

}  // namespace fuzz
