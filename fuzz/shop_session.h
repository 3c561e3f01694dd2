// A whole shopping session for the session targets: the demo shop in the
// scratch directory, a DOOR.SYS caller on COM1 at 2400 bit/s, and the
// door's main routine run until the program ends.
#pragma once
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>

#include "fuzz/fuzz_support.h"
#include "pc/dos.h"
#include "pc/dos_files.h"
#include "shop/main_menu.h"
#include "shop/shop_state.h"
#include "tests/demo_shop.h"

namespace fuzz {

// The shop's files, made once per process: the demo shop's stores, texts
// and configuration, and the caller's DOOR.SYS.
inline const std::map<std::string, std::string>& ShopFiles() {
  static std::map<std::string, std::string> files;
  if (!files.empty()) return files;
  for (const auto& entry : std::filesystem::directory_iterator(testsupport::DemoFolder())) {
    const std::string name = entry.path().filename().string();
    if (testsupport::IsShopFile(name) && !name.ends_with(".CFG"))
      files[name] = ReadHostFile(entry.path().string());
  }
  files["REMOTE.CFG"] = testsupport::ShopConfig("DOOR.SYS");
  files["DOOR.SYS"] = testsupport::DoorSys();
  return files;
}

// The shop in the scratch directory as ShopFiles gives it. Copying it for
// each input was most of a session's time: only what a session wrote (the
// drop file, orders, anything new) is put back; a file whose size and time
// are what they were is left as it is.
inline void PrepareShop() {
  struct Written {
    std::filesystem::file_time_type time;
    uintmax_t size;
  };
  static std::map<std::string, Written> written;
  EnterScratchDirectory();
  const auto& files = ShopFiles();
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(".")) {
    const std::string name = entry.path().filename().string();
    auto w = written.find(name);
    if (files.count(name) == 0 || w == written.end() || !entry.is_regular_file() ||
        entry.file_size(error) != w->second.size ||
        entry.last_write_time(error) != w->second.time) {
      std::filesystem::remove_all(entry.path(), error);
      written.erase(name);
    }
  }
  for (const auto& [name, bytes] : files) {
    if (written.count(name)) continue;
    WriteHostFile(name, bytes);
    written[name] = {std::filesystem::last_write_time(name), bytes.size()};
  }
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
