// A whole editor session as the sysop runs it: the built shopedit, driven
#include "tests/scratch_root.h"
// by PC_KEYS, creates a store, adds three products (one whose description
#include "tests/scratch_root.h"
// wraps onto a second line), edits one, deletes one, sorts and quits. The
#include "tests/scratch_root.h"
// files it leaves are checked byte by byte, opened again in the editor,
#include "tests/scratch_root.h"
// and then browsed and ordered from in the built door.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "tests/scratch_root.h"
namespace {
#include "tests/scratch_root.h"
struct Outcome {
#include "tests/scratch_root.h"
  int exitCode = -1;
#include "tests/scratch_root.h"
  std::string screen;  // PC_SCREEN_DUMP: the screen as the program ended
#include "tests/scratch_root.h"
};
#include "tests/scratch_root.h"
std::string ReadWhole(const std::filesystem::path& path) {
#include "tests/scratch_root.h"
  std::ifstream file(path, std::ios::binary);
#include "tests/scratch_root.h"
  std::ostringstream bytes;
#include "tests/scratch_root.h"
  bytes << file.rdbuf();
#include "tests/scratch_root.h"
  return bytes.str();
#include "tests/scratch_root.h"
}
#include "tests/scratch_root.h"
std::string Padded(const std::string& text, size_t width) {
#include "tests/scratch_root.h"
  std::string padded = text.substr(0, width);
#include "tests/scratch_root.h"
  padded.resize(width, ' ');
#include "tests/scratch_root.h"
  return padded;
#include "tests/scratch_root.h"
}
#include "tests/scratch_root.h"
class EditorSession : public ::testing::Test {
#include "tests/scratch_root.h"
 protected:
#include "tests/scratch_root.h"
  void SetUp() override {
#include "tests/scratch_root.h"
    directory_ = testsupport::MakeScratchDirectory("shopedit-session");
#include "tests/scratch_root.h"
    ASSERT_FALSE(directory_.empty());
#include "tests/scratch_root.h"
  }
#include "tests/scratch_root.h"
  void TearDown() override {
    std::filesystem::remove_all(directory_);
  }
#include "tests/scratch_root.h"
  void WriteFile(const std::string& name, const std::string& bytes) {
#include "tests/scratch_root.h"
    std::ofstream(directory_ / name, std::ios::binary) << bytes;
#include "tests/scratch_root.h"
  }
#include "tests/scratch_root.h"
  std::string ReadFile(const std::string& name) {
    return ReadWhole(directory_ / name);
  }
#include "tests/scratch_root.h"
  // Runs a built program in the scratch directory with these keys. Its
#include "tests/scratch_root.h"
  // clock has no steps to wait for (descriptor 9 is at its end): whenever
#include "tests/scratch_root.h"
  // the program waits with nothing to do, its time runs on at once, so the
#include "tests/scratch_root.h"
  // editor's pauses pass in no real time and the door, whose keys run out
#include "tests/scratch_root.h"
  // where the test looks at its screen, ends with its keyboard time-out.
#include "tests/scratch_root.h"
  Outcome Run(const std::string& program, const std::string& arguments, const std::string& keys) {
#include "tests/scratch_root.h"
    std::ofstream(directory_ / "keys.txt", std::ios::binary) << keys;
#include "tests/scratch_root.h"
    const std::string command = "cd '" + directory_.string() +
#include "tests/scratch_root.h"
                                "' && PC_KEYS=\"$(cat keys.txt)\" PC_DISPLAY=none "
#include "tests/scratch_root.h"
                                "PC_CLOCK=12:00:00@fd:9 PC_SCREEN_DUMP=screen.txt timeout 120 '" +
#include "tests/scratch_root.h"
                                std::string(SHOPWICK_BINARY_DIR) + "/" + program + "' " +
#include "tests/scratch_root.h"
                                arguments + " </dev/null 9</dev/null >stdout.txt 2>stderr.txt";
#include "tests/scratch_root.h"
    const int status = std::system(command.c_str());
#include "tests/scratch_root.h"
    Outcome outcome;
#include "tests/scratch_root.h"
    if (WIFEXITED(status)) outcome.exitCode = WEXITSTATUS(status);
#include "tests/scratch_root.h"
    outcome.screen = ReadFile("screen.txt");
#include "tests/scratch_root.h"
    std::filesystem::remove(directory_ / "screen.txt");
#include "tests/scratch_root.h"
    return outcome;
#include "tests/scratch_root.h"
  }
#include "tests/scratch_root.h"
  std::filesystem::path directory_;
#include "tests/scratch_root.h"
};
#include "tests/scratch_root.h"
const std::string kWrapped =
#include "tests/scratch_root.h"
    "Hand turned from a single piece of maple, finished with food safe oil and beeswax.";
#include "tests/scratch_root.h"
// The sysop's keys, step by step.
#include "tests/scratch_root.h"
const std::string kSessionKeys =
#include "tests/scratch_root.h"
    "y"  // create the store named on the command line
#include "tests/scratch_root.h"
    "E"  // edit products
#include "tests/scratch_root.h"
    "Amug1{ENTER}4.5{ENTER}Blue mug{ENTER}A sturdy blue mug.{ENTER}{ENTER}y"
#include "tests/scratch_root.h"
    "Abowl{ENTER}12{ENTER}Salad bowl{ENTER}" +
#include "tests/scratch_root.h"
    kWrapped +
#include "tests/scratch_root.h"
    "{ENTER}{ENTER}y"
#include "tests/scratch_root.h"
    "Acup7{ENTER}2{ENTER}Tea cup{ENTER}Fine china.{ENTER}{ENTER}y"
#include "tests/scratch_root.h"
    "PE{ENTER}{BS}{BS}15{ENTER}{ENTER}{ENTER}{ENTER}{ENTER}y"  // the bowl now costs 15
#include "tests/scratch_root.h"
    "Fmug1{ENTER}Dy{ENTER}"  // the mug is deleted
#include "tests/scratch_root.h"
    "Sy"  // sort and pack
#include "tests/scratch_root.h"
    "Q"
#include "tests/scratch_root.h"
    "Qy";
#include "tests/scratch_root.h"
struct StoredProduct {
#include "tests/scratch_root.h"
  std::string referenceId, shortDescription;
#include "tests/scratch_root.h"
  int16_t lineNumbers[7];
#include "tests/scratch_root.h"
  float price;
#include "tests/scratch_root.h"
};
#include "tests/scratch_root.h"
StoredProduct Decode(const std::string& record) {
#include "tests/scratch_root.h"
  StoredProduct product;
#include "tests/scratch_root.h"
  product.referenceId = record.substr(2, 6);
#include "tests/scratch_root.h"
  product.shortDescription = record.substr(8, 54);
#include "tests/scratch_root.h"
  for (int k = 0; k < 7; ++k)
#include "tests/scratch_root.h"
    product.lineNumbers[k] = static_cast<int16_t>(static_cast<uint8_t>(record[62 + 2 * k]) |
#include "tests/scratch_root.h"
                                                  static_cast<uint8_t>(record[63 + 2 * k]) << 8);
#include "tests/scratch_root.h"
  uint32_t bits = 0;
#include "tests/scratch_root.h"
  for (int i = 0; i < 4; ++i)
#include "tests/scratch_root.h"
    bits |= static_cast<uint32_t>(static_cast<uint8_t>(record[78 + i])) << (8 * i);
#include "tests/scratch_root.h"
  std::memcpy(&product.price, &bits, 4);
#include "tests/scratch_root.h"
  return product;
#include "tests/scratch_root.h"
}
#include "tests/scratch_root.h"
TEST_F(EditorSession, BuildsAStoreThatTheDoorSells) {
#include "tests/scratch_root.h"
  const Outcome session = Run("editor/shopedit", "gifts", kSessionKeys);
#include "tests/scratch_root.h"
  ASSERT_EQ(session.exitCode, 0) << ReadFile("stderr.txt");
#include "tests/scratch_root.h"
  // Sorted by reference ID, the deleted mug gone, the lines packed.
#include "tests/scratch_root.h"
  const std::string index = ReadFile("GIFTS.IDX"), data = ReadFile("GIFTS.DAT");
#include "tests/scratch_root.h"
  ASSERT_EQ(index.size(), 2u * 82);
#include "tests/scratch_root.h"
  ASSERT_EQ(data.size(), 3u * 72);
#include "tests/scratch_root.h"
  const StoredProduct bowl = Decode(index.substr(0, 82)), cup = Decode(index.substr(82, 82));
#include "tests/scratch_root.h"
  EXPECT_EQ(bowl.referenceId, "BOWL  ");
#include "tests/scratch_root.h"
  EXPECT_EQ(bowl.shortDescription, Padded("Salad bowl", 54));
#include "tests/scratch_root.h"
  EXPECT_EQ(bowl.price, 15);
#include "tests/scratch_root.h"
  EXPECT_EQ(bowl.lineNumbers[0], 1);
#include "tests/scratch_root.h"
  EXPECT_EQ(bowl.lineNumbers[1], 2);
#include "tests/scratch_root.h"
  EXPECT_EQ(bowl.lineNumbers[2], 0);
#include "tests/scratch_root.h"
  EXPECT_EQ(cup.referenceId, "CUP7  ");
#include "tests/scratch_root.h"
  EXPECT_EQ(cup.price, 2);
#include "tests/scratch_root.h"
  EXPECT_EQ(cup.lineNumbers[0], 3);
#include "tests/scratch_root.h"
  EXPECT_EQ(data.substr(0, 72),
#include "tests/scratch_root.h"
            Padded("Hand turned from a single piece of maple, finished with food safe oil", 72));
#include "tests/scratch_root.h"
  EXPECT_EQ(data.substr(72, 72), Padded("and beeswax.", 72));
#include "tests/scratch_root.h"
  EXPECT_EQ(data.substr(144, 72), Padded("Fine china.", 72));
#include "tests/scratch_root.h"
  for (const char* left : {"GIFTS.TXN", ".GIFTS.IDX.NEW", ".GIFTS.DAT.NEW", ".GIFTS.TXN.NEW"})
#include "tests/scratch_root.h"
    EXPECT_FALSE(std::filesystem::exists(directory_ / left)) << left;
#include "tests/scratch_root.h"
    // Opened again from the command line (the keys run out at the prompt).
#include "tests/scratch_root.h"
  const Outcome reopened = Run("editor/shopedit", "GIFTS", "");
#include "tests/scratch_root.h"
  EXPECT_NE(reopened.screen.find("Current Store:  GIFTS"), std::string::npos) << reopened.screen;
#include "tests/scratch_root.h"
  EXPECT_NE(reopened.screen.find("Total Products: 2"), std::string::npos) << reopened.screen;
#include "tests/scratch_root.h"
  EXPECT_NE(reopened.screen.find("Product Number: 1"), std::string::npos) << reopened.screen;
#include "tests/scratch_root.h"
  EXPECT_NE(reopened.screen.find("Reference ID: BOWL"), std::string::npos) << reopened.screen;
#include "tests/scratch_root.h"
  EXPECT_NE(reopened.screen.find("Product Price: $15"), std::string::npos) << reopened.screen;
#include "tests/scratch_root.h"
  EXPECT_NE(reopened.screen.find("║  and beeswax."), std::string::npos) << reopened.screen;
#include "tests/scratch_root.h"
  // The door: a local visit that opens the store, looks at the bowl and
#include "tests/scratch_root.h"
  // orders it.
#include "tests/scratch_root.h"
  WriteFile(
#include "tests/scratch_root.h"
      "SHOP.CFG",
#include "tests/scratch_root.h"
      "C:\\PCB\\PCBOARD.SYS\r\nThe Lamplight BBS\r\nSam\r\nSysop\r\nSam Sysop\r\n"
#include "tests/scratch_root.h"
      "Lamplight Goods\r\n\r\n12 Wick Lane\r\nCandleford, IL 60001\r\nUSA\r\nIL,\r\n4.50\r\n");
#include "tests/scratch_root.h"
  WriteFile("WELCOME", "Welcome to the Lamplight shops!\r\n");
#include "tests/scratch_root.h"
  WriteFile("MAINM", "Stores: GIFTS\r\n");
#include "tests/scratch_root.h"
  WriteFile("ORDER.INF", "Mail this form to us.\r\n");
#include "tests/scratch_root.h"
  const std::string logOn = "Jane Tester{ENTER}n{ENTER}x";
#include "tests/scratch_root.h"
  const Outcome browsed = Run("shop/shopwick", "SHOP.CFG LOCAL", logOn + "gifts{ENTER}");
#include "tests/scratch_root.h"
  EXPECT_NE(browsed.screen.find("01  BOWL    Salad bowl"), std::string::npos) << browsed.screen;
#include "tests/scratch_root.h"
  EXPECT_NE(browsed.screen.find("02  CUP7    Tea cup"), std::string::npos) << browsed.screen;
#include "tests/scratch_root.h"
  EXPECT_EQ(browsed.screen.find("MUG1"), std::string::npos) << browsed.screen;
#include "tests/scratch_root.h"
  const Outcome viewed = Run("shop/shopwick", "SHOP.CFG LOCAL", logOn + "gifts{ENTER}1{ENTER}");
#include "tests/scratch_root.h"
  EXPECT_NE(viewed.screen.find("REF#    BOWL"), std::string::npos) << viewed.screen;
#include "tests/scratch_root.h"
  EXPECT_NE(viewed.screen.find("COST:   15.00"), std::string::npos) << viewed.screen;
#include "tests/scratch_root.h"
  EXPECT_NE(viewed.screen.find(
#include "tests/scratch_root.h"
                "│  Hand turned from a single piece of maple, finished with food safe oil     │"),
#include "tests/scratch_root.h"
            std::string::npos)
#include "tests/scratch_root.h"
      << viewed.screen;
#include "tests/scratch_root.h"
  EXPECT_NE(viewed.screen.find("│  and beeswax." + std::string(62, ' ') + "│"), std::string::npos)
#include "tests/scratch_root.h"
      << viewed.screen;
#include "tests/scratch_root.h"
  const Outcome ordered =
#include "tests/scratch_root.h"
      Run("shop/shopwick", "SHOP.CFG LOCAL",
#include "tests/scratch_root.h"
          logOn + "gifts{ENTER}1{ENTER}OO{ENTER}" +
#include "tests/scratch_root.h"
              "FJane Tester{ENTER}1 Elm St{ENTER}{ENTER}Springfield{ENTER}IL{ENTER}62701{ENTER}"
#include "tests/scratch_root.h"
              "6.25{ENTER}yRx");
#include "tests/scratch_root.h"
  EXPECT_NE(ordered.screen.find("GIFTS Order Form"), std::string::npos) << ordered.screen;
#include "tests/scratch_root.h"
  EXPECT_NE(ordered.screen.find("│ BOWL   │  Salad bowl"), std::string::npos) << ordered.screen;
#include "tests/scratch_root.h"
  EXPECT_NE(ordered.screen.find("SUB-TOTAL    15.00"), std::string::npos) << ordered.screen;
#include "tests/scratch_root.h"
  // 15.00 with 6.25% tax (0.94, rounded up) and 4.50 shipping.
#include "tests/scratch_root.h"
  EXPECT_NE(ordered.screen.find("TOTAL    20.44"), std::string::npos) << ordered.screen;
#include "tests/scratch_root.h"
}
#include "tests/scratch_root.h"
}  // namespace
#include "tests/scratch_root.h"
