// The demo shop as the whole-program tests, the benchmarks and the fuzz
// targets set it up: its files copied, its configuration naming a drop
// file, and the caller's DOOR.SYS. Needs no test framework.
#pragma once
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace testsupport {

inline std::string ReadWhole(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << file.rdbuf();
  return bytes.str();
}

inline std::filesystem::path DemoFolder() {
  return std::filesystem::path(SHOPWICK_SOURCE_DIR) / "demo";
}

// The files a shop is made of: display files (no extension), the
// configuration, the stores, the help and the ordering instructions.
inline bool IsShopFile(const std::string& name) {
  return name.find('.') == std::string::npos || name.ends_with(".CFG") || name.ends_with(".IDX") ||
         name.ends_with(".DAT") || name.ends_with(".HLP") || name.ends_with(".INF");
}

// Copies the demo shop's files into the folder `shop`.
inline void CopyDemoShop(const std::filesystem::path& shop) {
  for (const std::filesystem::directory_entry& entry :
       std::filesystem::directory_iterator(DemoFolder())) {
    const std::string name = entry.path().filename().string();
    if (IsShopFile(name)) std::filesystem::copy_file(entry.path(), shop / name);
  }
}

// The demo shop's configuration with `lineOne` (the drop file) as line 1
// and the board and sysop of The Lamplight BBS on lines 2 to 4.
inline std::string ShopConfig(const std::string& lineOne) {
  const std::string demo = ReadWhole(DemoFolder() / "DEMO.CFG");
  size_t line5 = 0;
  for (int i = 0; i < 4; ++i) line5 = demo.find('\n', line5) + 1;
  return lineOne + "\r\nThe Lamplight BBS\r\nSam\r\nSysop\r\n" + demo.substr(line5);
}

inline void WriteShopConfig(const std::filesystem::path& file, const std::string& lineOne) {
  std::ofstream(file, std::ios::binary) << ShopConfig(lineOne);
}

// DOOR.SYS lines by number, for the lines a test sets its own way.
enum DoorSysLine { kDoorSysRate = 2, kDoorSysSecondsLeft = 18, kDoorSysGraphics = 20 };

// The 31 lines of DOOR.SYS as a board writes them for JANE TESTER on COM1
// at 2400 bit/s with ANSI and an hour left; `changed` gives other texts
// for lines by number.
inline std::string DoorSys(std::initializer_list<std::pair<int, std::string>> changed = {}) {
  std::vector<std::string> lines = {"COM1:",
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
                                    "1000"};
  for (const auto& [number, text] : changed) lines.at(static_cast<size_t>(number - 1)) = text;
  std::string file;
  for (const std::string& line : lines) file += line + "\r\n";
  return file;
}

}  // namespace testsupport
