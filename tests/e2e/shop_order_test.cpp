// A whole order in the built door, driven by PC_KEYS in a copy of the demo
// shop: a store chosen, products listed, viewed and ordered, the address
// filled in with the sales tax asked, the form received with its capture
// prompts and the ordering instructions, and QUIT. The form is checked line
// by line on the screen dump of a run that stops at the capture-off prompt.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/e2e/door_caller.h"

namespace {

namespace fs = std::filesystem;

// Log-on, welcome, LANTERNS with products 1 and 5 viewed and ordered, the
// order-form menu with the name and address (Illinois: the tax is asked),
// and Receive up to the capture-off prompt.
const char* const kOrderKeys =
    "Jane Tester{ENTER}n{ENTER}x"
    "lanterns{ENTER}1{ENTER}O5{ENTER}O"
    "O{ENTER}FJane Tester{ENTER}1 Elm Street{ENTER}{ENTER}Springfield{ENTER}IL{ENTER}"
    "62701{ENTER}6.25{ENTER}y"
    "Rx";
// The capture-off key, out of the order-form menu and the store, and QUIT.
const char* const kLeaveKeys = "yQQ{ENTER}Yquit{ENTER}";

class ShopOrder : public ::testing::Test {
 protected:
  void SetUp() override {
    shop_ = fs::temp_directory_path() / ("shopwick-order-" + std::to_string(getpid()));
    fs::remove_all(shop_);
    fs::create_directories(shop_);
    e2e::CopyDemoShop(shop_);
  }
  void TearDown() override { fs::remove_all(shop_); }

  // Runs the door with these keys (its clock runs on at once whenever it
  // waits with nothing to do: descriptor 9 has no steps to wait for, so
  // pauses and the keyboard time-out take no real time); gives the exit
  // code.
  int RunDoor(const std::string& keys) {
    std::string command = "cd '" + shop_.string() +
                          "' && PC_DISPLAY=none PC_CLOCK=10:00:00@fd:9 PC_DATE=2026-12-22"
                          " PC_SCREEN_DUMP=screen.txt PC_KEYS='" +
                          keys + "' '" SHOPWICK_BINARY_DIR "/shop/shopwick' DEMO.CFG LOCAL" +
                          " 9</dev/null > out.txt 2> err.txt";
    int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  std::vector<std::string> ScreenRows() {
    std::ifstream dump(shop_ / "screen.txt");
    std::vector<std::string> rows;
    for (std::string row; std::getline(dump, row);) rows.push_back(row);
    return rows;
  }
  std::string FileText(const std::string& name) {
    std::ifstream file(shop_ / name);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
  }

  fs::path shop_;
};

std::string Pad(const std::string& text, size_t width) {
  std::string result = text.substr(0, width);
  result.resize(width, ' ');
  return result;
}

std::string H(int count) {
  std::string line;
  for (int i = 0; i < count; ++i) line += "─";
  return line;
}

TEST_F(ShopOrder, TheReceivedFormLineByLine) {
  // No keys after the capture-off prompt: the door ends by its keyboard
  // time-out with the form still on the screen.
  ASSERT_EQ(RunDoor(kOrderKeys), 0) << FileText("err.txt");
  std::vector<std::string> rows = ScreenRows();
  size_t top = 0;
  while (top < rows.size() && rows[top].rfind(" ┌", 0) != 0) ++top;
  ASSERT_LT(top + 18, rows.size()) << FileText("screen.txt");
  // 64.45 at 6.25% is 4.028125, rounded up to 4.038125; the total of
  // 72.988125 is cut to 72.98.
  const std::string expected[] = {
      " ┌" + H(76) + "┐",
      " │  " + std::string(16, ' ') + Pad("The Lamplight BBS - LANTERNS Order Form", 56) + "  │",
      " ├" + H(8) + "┬" + H(57) + "┬" + H(9) + "┤",
      " │ ORDER# │ DESCRIPTION" + std::string(45, ' ') + "│   PRICE │",
      " │        │" + std::string(57, ' ') + "│         │",
      " │ STM100 │  " + Pad("Storm lantern, brass", 54) + " │   24.50 │",
      " │ CAR100 │  " + Pad("Carriage lamp, brass", 54) + " │   39.95 │",
      " ├" + H(8) + "┴" + H(57) + "┴ ─ ─ ─ ─ ┤",
      " │ " + Pad("Lamplight Trading Post", 25) + "   " + Pad("SHIP TO:", 25) +
          "   SUB-TOTAL    64.45 │",
      " │ " + Pad("Attn: Mail Orders", 25) + "   " + Pad("JANE TESTER", 25) +
          "         TAX     4.03 │",
      " │ " + Pad("12 Wick Lane", 25) + "   " + Pad("1 ELM STREET", 25) + "    SHIPPING     4.50 │",
      " │ " + Pad("Candleford, IL 60001", 25) + "   " + Pad("SPRINGFIELD/IL/62701", 25) +
          std::string(22, ' ') + "│",
      " │ " + Pad("USA", 25) + "   " + Pad("", 25) + "       TOTAL    72.98 │",
      " └" + H(76) + "┘",
      "To order: mail this form with your check or money order to the address",
      "at the bottom left.  Prices are in US dollars; allow two weeks.",
      "",
  };
  for (size_t i = 0; i < std::size(expected); ++i)
    EXPECT_EQ(rows[top + i], expected[i]) << "form line " << i + 1;
  EXPECT_EQ(rows[top + 17].rfind("Turn your Capture Off and then Press Any Key to Continue", 0),
            0u);
}

TEST_F(ShopOrder, TheWholeOrderEndsWithQuit) {
  EXPECT_EQ(RunDoor(std::string(kOrderKeys) + kLeaveKeys), 0) << FileText("err.txt");
  EXPECT_EQ(FileText("err.txt"), "");
  std::vector<std::string> rows = ScreenRows();
  std::string screen = FileText("screen.txt");
  EXPECT_NE(screen.find("Command or Store Name: quit"), std::string::npos) << screen;
  EXPECT_NE(screen.find("Exiting the Shopwick System..."), std::string::npos) << screen;
  EXPECT_NE(screen.find("Shopwick, a shopping door for your board."), std::string::npos) << screen;
  EXPECT_EQ(screen.find("keyboard time has expired"), std::string::npos) << screen;
  // A local session writes no drop file back.
  EXPECT_FALSE(fs::exists(shop_ / "PCBOARD.SYS"));
}

// The committed demo stores are the ones the tool writes now.
TEST_F(ShopOrder, TheDemoStoresAreWhatTheToolWrites) {
  fs::path tool = fs::path(SHOPWICK_BINARY_DIR) / "demo" / "make_demo_stores";
  if (!fs::exists(tool)) GTEST_SKIP() << "make_demo_stores is not built";
  fs::path written = shop_ / "written";
  fs::create_directories(written);
  ASSERT_EQ(std::system(("'" + tool.string() + "' '" + written.string() + "'").c_str()), 0);
  for (const char* name : {"LANTERNS", "BOOKS", "TEAS"}) {
    for (const char* extension : {".IDX", ".DAT"}) {
      std::string file = std::string(name) + extension;
      EXPECT_EQ(FileText("written/" + file), FileText(file)) << file;
    }
  }
}

}  // namespace
