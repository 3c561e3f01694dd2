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

#include "tests/e2e/shop_fixture.h"
#include "tests/expected_order_form.h"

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

class ShopOrder : public e2e::ShopFixture {
 protected:
  // Runs the door with these keys; gives the exit code.
  int RunDoor(const std::string& keys) { return InShop(LocalDoor(keys)); }
  std::vector<std::string> ScreenRows() {
    std::ifstream dump(shop_ / "screen.txt");
    std::vector<std::string> rows;
    for (std::string row; std::getline(dump, row);) rows.push_back(row);
    return rows;
  }
  std::string FileText(const std::string& name) { return ShopFile(name); }
};

using testsupport::Pad;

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
  std::vector<std::string> expected =
      testsupport::ExpectedOrderForm{
          .title = std::string(16, ' ') + Pad("The Lamplight BBS - LANTERNS Order Form", 56),
          .items = {{"STM100", "Storm lantern, brass", "24.50"},
                    {"CAR100", "Carriage lamp, brass", "39.95"}},
          .remitTo = {"Lamplight Trading Post", "Attn: Mail Orders", "12 Wick Lane",
                      "Candleford, IL 60001", "USA"},
          .shipTo = {"SHIP TO:", "JANE TESTER", "1 ELM STREET", "SPRINGFIELD/IL/62701", ""},
          .subTotal = "64.45",
          .tax = "4.03",
          .shipping = "4.50",
          .total = "72.98"}
          .Lines();
  for (const char* line : {"To order: mail this form with your check or money order to the address",
                           "at the bottom left.  Prices are in US dollars; allow two weeks.", ""})
    expected.push_back(line);
  for (size_t i = 0; i < expected.size(); ++i)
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
