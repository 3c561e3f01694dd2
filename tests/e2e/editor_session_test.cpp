// A whole editor session as the sysop runs it: the built shopedit, driven
// by PC_KEYS, creates a store, adds three products (one whose description
// wraps onto a second line), edits one, deletes one, sorts and quits. The
// files it leaves are checked byte by byte, opened again in the editor,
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

struct Outcome {
  int exitCode = -1;
  std::string screen;  // PC_SCREEN_DUMP: the screen as the program ended
};

std::string ReadWhole(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << file.rdbuf();
  return bytes.str();
}

std::string Padded(const std::string& text, size_t width) {
  std::string padded = text.substr(0, width);
  padded.resize(width, ' ');
  return padded;
}

class EditorSession : public ::testing::Test {
 protected:
  void SetUp() override {
    directory_ = testsupport::MakeScratchDirectory("shopedit-session");
    ASSERT_FALSE(directory_.empty());
  }
  void TearDown() override { std::filesystem::remove_all(directory_); }

  void WriteFile(const std::string& name, const std::string& bytes) {
    std::ofstream(directory_ / name, std::ios::binary) << bytes;
  }
  std::string ReadFile(const std::string& name) { return ReadWhole(directory_ / name); }

  // Runs a built program in the scratch directory with these keys. Its
  // clock has no steps to wait for (descriptor 9 is at its end): whenever
  // the program waits with nothing to do, its time runs on at once, so the
  // editor's pauses pass in no real time and the door, whose keys run out
  // where the test looks at its screen, ends with its keyboard time-out.
  Outcome Run(const std::string& program, const std::string& arguments, const std::string& keys) {
    std::ofstream(directory_ / "keys.txt", std::ios::binary) << keys;
    const std::string command = "cd '" + directory_.string() +
                                "' && PC_KEYS=\"$(cat keys.txt)\" PC_DISPLAY=none "
                                "PC_CLOCK=12:00:00@fd:9 PC_SCREEN_DUMP=screen.txt timeout 120 '" +
                                std::string(SHOPWICK_BINARY_DIR) + "/" + program + "' " +
                                arguments + " </dev/null 9</dev/null >stdout.txt 2>stderr.txt";
    const int status = std::system(command.c_str());
    Outcome outcome;
    if (WIFEXITED(status)) outcome.exitCode = WEXITSTATUS(status);
    outcome.screen = ReadFile("screen.txt");
    std::filesystem::remove(directory_ / "screen.txt");
    return outcome;
  }

  std::filesystem::path directory_;
};

const std::string kWrapped =
    "Hand turned from a single piece of maple, finished with food safe oil and beeswax.";

// The sysop's keys, step by step.
const std::string kSessionKeys =
    "y"  // create the store named on the command line
    "E"  // edit products
    "Amug1{ENTER}4.5{ENTER}Blue mug{ENTER}A sturdy blue mug.{ENTER}{ENTER}y"
    "Abowl{ENTER}12{ENTER}Salad bowl{ENTER}" +
    kWrapped +
    "{ENTER}{ENTER}y"
    "Acup7{ENTER}2{ENTER}Tea cup{ENTER}Fine china.{ENTER}{ENTER}y"
    "PE{ENTER}{BS}{BS}15{ENTER}{ENTER}{ENTER}{ENTER}{ENTER}y"  // the bowl now costs 15
    "Fmug1{ENTER}Dy{ENTER}"                                    // the mug is deleted
    "Sy"                                                       // sort and pack
    "Q"
    "Qy";

struct StoredProduct {
  std::string referenceId, shortDescription;
  int16_t lineNumbers[7];
  float price;
};

StoredProduct Decode(const std::string& record) {
  StoredProduct product;
  product.referenceId = record.substr(2, 6);
  product.shortDescription = record.substr(8, 54);
  for (size_t k = 0; k < 7; ++k)
    product.lineNumbers[k] = static_cast<int16_t>(static_cast<uint8_t>(record[62 + 2 * k]) |
                                                  static_cast<uint8_t>(record[63 + 2 * k]) << 8);
  uint32_t bits = 0;
  for (size_t i = 0; i < 4; ++i)
    bits |= static_cast<uint32_t>(static_cast<uint8_t>(record[78 + i])) << (8 * i);
  std::memcpy(&product.price, &bits, 4);
  return product;
}

TEST_F(EditorSession, BuildsAStoreThatTheDoorSells) {
  const Outcome session = Run("editor/shopedit", "gifts", kSessionKeys);
  ASSERT_EQ(session.exitCode, 0) << ReadFile("stderr.txt");

  // Sorted by reference ID, the deleted mug gone, the lines packed.
  const std::string index = ReadFile("GIFTS.IDX"), data = ReadFile("GIFTS.DAT");
  ASSERT_EQ(index.size(), 2u * 82);
  ASSERT_EQ(data.size(), 3u * 72);
  const StoredProduct bowl = Decode(index.substr(0, 82)), cup = Decode(index.substr(82, 82));
  EXPECT_EQ(bowl.referenceId, "BOWL  ");
  EXPECT_EQ(bowl.shortDescription, Padded("Salad bowl", 54));
  EXPECT_EQ(bowl.price, 15);
  EXPECT_EQ(bowl.lineNumbers[0], 1);
  EXPECT_EQ(bowl.lineNumbers[1], 2);
  EXPECT_EQ(bowl.lineNumbers[2], 0);
  EXPECT_EQ(cup.referenceId, "CUP7  ");
  EXPECT_EQ(cup.price, 2);
  EXPECT_EQ(cup.lineNumbers[0], 3);
  EXPECT_EQ(data.substr(0, 72),
            Padded("Hand turned from a single piece of maple, finished with food safe oil", 72));
  EXPECT_EQ(data.substr(72, 72), Padded("and beeswax.", 72));
  EXPECT_EQ(data.substr(144, 72), Padded("Fine china.", 72));
  for (const char* left : {"GIFTS.TXN", ".GIFTS.IDX.NEW", ".GIFTS.DAT.NEW", ".GIFTS.TXN.NEW"})
    EXPECT_FALSE(std::filesystem::exists(directory_ / left)) << left;

  // Opened again from the command line (the keys run out at the prompt).
  const Outcome reopened = Run("editor/shopedit", "GIFTS", "");
  EXPECT_NE(reopened.screen.find("Current Store:  GIFTS"), std::string::npos) << reopened.screen;
  EXPECT_NE(reopened.screen.find("Total Products: 2"), std::string::npos) << reopened.screen;
  EXPECT_NE(reopened.screen.find("Product Number: 1"), std::string::npos) << reopened.screen;
  EXPECT_NE(reopened.screen.find("Reference ID: BOWL"), std::string::npos) << reopened.screen;
  EXPECT_NE(reopened.screen.find("Product Price: $15"), std::string::npos) << reopened.screen;
  EXPECT_NE(reopened.screen.find("║  and beeswax."), std::string::npos) << reopened.screen;

  // The door: a local visit that opens the store, looks at the bowl and
  // orders it.
  WriteFile(
      "SHOP.CFG",
      "C:\\PCB\\PCBOARD.SYS\r\nThe Lamplight BBS\r\nSam\r\nSysop\r\nSam Sysop\r\n"
      "Lamplight Goods\r\n\r\n12 Wick Lane\r\nCandleford, IL 60001\r\nUSA\r\nIL,\r\n4.50\r\n");
  WriteFile("WELCOME", "Welcome to the Lamplight shops!\r\n");
  WriteFile("MAINM", "Stores: GIFTS\r\n");
  WriteFile("ORDER.INF", "Mail this form to us.\r\n");
  const std::string logOn = "Jane Tester{ENTER}n{ENTER}x";
  const Outcome browsed = Run("shop/shopwick", "SHOP.CFG LOCAL", logOn + "gifts{ENTER}");
  EXPECT_NE(browsed.screen.find("01  BOWL    Salad bowl"), std::string::npos) << browsed.screen;
  EXPECT_NE(browsed.screen.find("02  CUP7    Tea cup"), std::string::npos) << browsed.screen;
  EXPECT_EQ(browsed.screen.find("MUG1"), std::string::npos) << browsed.screen;

  const Outcome viewed = Run("shop/shopwick", "SHOP.CFG LOCAL", logOn + "gifts{ENTER}1{ENTER}");
  EXPECT_NE(viewed.screen.find("REF#    BOWL"), std::string::npos) << viewed.screen;
  EXPECT_NE(viewed.screen.find("COST:   15.00"), std::string::npos) << viewed.screen;
  EXPECT_NE(viewed.screen.find(
                "│  Hand turned from a single piece of maple, finished with food safe oil     │"),
            std::string::npos)
      << viewed.screen;
  EXPECT_NE(viewed.screen.find("│  and beeswax." + std::string(62, ' ') + "│"), std::string::npos)
      << viewed.screen;

  const Outcome ordered =
      Run("shop/shopwick", "SHOP.CFG LOCAL",
          logOn + "gifts{ENTER}1{ENTER}OO{ENTER}" +
              "FJane Tester{ENTER}1 Elm St{ENTER}{ENTER}Springfield{ENTER}IL{ENTER}62701{ENTER}"
              "6.25{ENTER}yRx");
  EXPECT_NE(ordered.screen.find("GIFTS Order Form"), std::string::npos) << ordered.screen;
  EXPECT_NE(ordered.screen.find("│ BOWL   │  Salad bowl"), std::string::npos) << ordered.screen;
  EXPECT_NE(ordered.screen.find("SUB-TOTAL    15.00"), std::string::npos) << ordered.screen;
  // 15.00 with 6.25% tax (0.94, rounded up) and 4.50 shipping.
  EXPECT_NE(ordered.screen.find("TOTAL    20.44"), std::string::npos) << ordered.screen;
}

}  // namespace
