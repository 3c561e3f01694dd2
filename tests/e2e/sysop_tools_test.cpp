// The sysop's tools in the built programs: shopedit's -export, -import and
// -check on copies of the demo stores, and two doors receiving orders into
// one orders file at the same moment, or into one they cannot write.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/e2e/shop_fixture.h"

namespace {

namespace fs = std::filesystem;

using e2e::ReadWhole;

class SysopToolsProgram : public e2e::ShopFixture {
 protected:
  int Shopedit(const std::string& arguments, const fs::path& in) {
    return Shell("cd '" + in.string() + "' && '" SHOPWICK_BINARY_DIR "/editor/shopedit' " +
                 arguments + " > out.txt 2> err.txt");
  }
  static int Shell(const std::string& command) {
    int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  // The door with these keys, its screen dump and output named by `tag`;
  // the command to run it, for running two at once. (While a door waits
  // for the other's hold on the orders file, its clock runs no faster than
  // real time.)
  static std::string DoorCommand(const std::string& keys, const std::string& tag) {
    return LocalDoor(keys, "-" + tag);
  }
  // A caller who orders two lanterns and receives the form `times` times.
  static std::string OrderKeys(const std::string& name, int times) {
    std::string keys = name + "{ENTER}n{ENTER}xlanterns{ENTER}1{ENTER}O5{ENTER}OO{ENTER}F" + name +
                       "{ENTER}1 Elm Street{ENTER}{ENTER}Springfield{ENTER}IL{ENTER}62701{ENTER}"
                       "6.25{ENTER}y";
    for (int i = 0; i < times; ++i) keys += "Rxy";
    return keys + "QQ{ENTER}Yquit{ENTER}";
  }
  void AddOrdersLine() {
    std::ofstream(shop_ / "DEMO.CFG", std::ios::binary | std::ios::app) << "ORDERS.TXT\r\n";
  }
};

TEST_F(SysopToolsProgram, ExportImportExportGivesTheSameFiles) {
  const fs::path imported = shop_ / "imported";
  fs::create_directories(imported);
  for (const char* store : {"LANTERNS", "BOOKS", "TEAS"}) {
    const std::string name = store;
    ASSERT_EQ(Shopedit("-export " + name + " " + name + ".CSV", shop_), 0)
        << ReadWhole(shop_ / "err.txt");
    ASSERT_EQ(Shopedit("-import " + name + " ../" + name + ".CSV", imported), 0)
        << ReadWhole(imported / "err.txt");
    EXPECT_EQ(ReadWhole(imported / "err.txt"), "");
    ASSERT_EQ(Shopedit("-export " + name, imported), 0);
    EXPECT_EQ(ReadWhole(imported / "out.txt"), ReadWhole(shop_ / (name + ".CSV"))) << name;
    EXPECT_EQ(Shopedit("-check " + name, imported), 0) << ReadWhole(imported / "out.txt");
  }
  EXPECT_EQ(Shopedit("-check books", shop_), 0) << "a deleted record is no damage";
  std::ofstream(shop_ / "BOOKS.IDX", std::ios::binary | std::ios::app) << "xx";
  EXPECT_EQ(Shopedit("-check books", shop_), 1);
  EXPECT_NE(ReadWhole(shop_ / "out.txt").find("BOOKS.IDX: 986 bytes"), std::string::npos)
      << ReadWhole(shop_ / "out.txt");
  EXPECT_EQ(Shopedit("-export books", shop_), 1);
  EXPECT_EQ(Shopedit("-import", shop_), 2);
}

// /dev/stdout is a link to the program's own standard output: the export
// lands where the shell sent it, after what is there already.
TEST_F(SysopToolsProgram, AnExportToDevStdoutReachesTheRedirectedFile) {
  ASSERT_EQ(Shopedit("-export teas -", shop_), 0) << ReadWhole(shop_ / "err.txt");
  const std::string csv = ReadWhole(shop_ / "out.txt");
  ASSERT_NE(csv.find("Reference,Price,"), std::string::npos);
  const std::string shopedit = "'" SHOPWICK_BINARY_DIR "/editor/shopedit'";
  ASSERT_EQ(InShop(shopedit + " -export teas /dev/stdout > f.csv && " + shopedit +
                   " -export teas /dev/stdout >> f.csv"),
            0);
  EXPECT_EQ(ReadWhole(shop_ / "f.csv"), csv + csv);
  EXPECT_FALSE(fs::exists(shop_ / "-"));
}

// A word beginning with "-" that the editor does not know is no store name.
TEST_F(SysopToolsProgram, TheEditorRefusesAnUnknownOption) {
  for (const char* words : {"-exprot TEAS", "TEAS -x", "-", "--helpme", "--help TEAS"}) {
    EXPECT_EQ(InShop(std::string("PC_DISPLAY=none PC_KEYS=yQ '" SHOPWICK_BINARY_DIR
                                 "/editor/shopedit' ") +
                     words + " > out.txt 2> err.txt < /dev/null"),
              2)
        << words;
    const std::string err = ReadWhole(shop_ / "err.txt");
    EXPECT_EQ(err.find("shopedit: unknown option -"), 0u) << words << ": " << err;
    EXPECT_NE(err.find("Usage: shopedit [STORE]"), std::string::npos) << err;
    EXPECT_EQ(ReadWhole(shop_ / "out.txt"), "") << words;
  }
  for (const auto& entry : fs::directory_iterator(shop_))
    EXPECT_EQ(entry.path().filename().string().find('-'), std::string::npos) << entry.path();
}

TEST_F(SysopToolsProgram, TwoDoorsReceivingAtOnceKeepEveryOrderWhole) {
  AddOrdersLine();
  constexpr int kTimes = 4;
  ASSERT_EQ(InShop("{ " + DoorCommand(OrderKeys("Jane Tester", kTimes), "jane") + " & " +
                   DoorCommand(OrderKeys("John Tester", kTimes), "john") + " & wait; }"),
            0);
  EXPECT_EQ(ReadWhole(shop_ / "err-jane.txt"), "");
  EXPECT_EQ(ReadWhole(shop_ / "err-john.txt"), "");
  // Cut the file at each heading; each piece is one whole order of one caller.
  const std::string kept = ReadWhole(shop_ / "ORDERS.TXT");
  std::vector<std::string> orders;
  for (size_t at = kept.find("Order received "); at != std::string::npos;) {
    size_t next = kept.find("Order received ", at + 1);
    orders.push_back(kept.substr(at, next == std::string::npos ? std::string::npos : next - at));
    at = next;
  }
  ASSERT_EQ(orders.size(), 2u * kTimes) << kept;
  EXPECT_EQ(kept.find("Order received "), 0u);
  int jane = 0, john = 0;
  for (const std::string& order : orders) {
    const bool isJane = order.find(" on node 1 by JANE TESTER\r\n") != std::string::npos;
    const bool isJohn = order.find(" on node 1 by JOHN TESTER\r\n") != std::string::npos;
    ASSERT_TRUE(isJane != isJohn) << order;
    (isJane ? jane : john)++;
    const std::string body = order.substr(order.find("\r\n") + 2);
    const std::string shipTo = isJane ? "JANE TESTER" : "JOHN TESTER";
    EXPECT_EQ(std::count(body.begin(), body.end(), '\n'), 15) << order;
    EXPECT_NE(body.find(shipTo + "              "), std::string::npos) << order;
    EXPECT_NE(body.find("STM100"), std::string::npos);
    EXPECT_NE(body.find("CAR100"), std::string::npos);
    EXPECT_NE(body.find("TOTAL    72.98"), std::string::npos) << order;
    EXPECT_EQ(body.substr(body.size() - 5), "\xD9\r\n\r\n") << "ends with the form's last line";
  }
  EXPECT_EQ(jane, kTimes);
  EXPECT_EQ(john, kTimes);
}

TEST_F(SysopToolsProgram, OrdersTheOrdersFileCannotTakeGoToOrdersNotAndTheSessionGoesOn) {
  AddOrdersLine();
  fs::create_directory(shop_ / "ORDERS.TXT");
  ASSERT_EQ(InShop(DoorCommand(OrderKeys("Jane Tester", 2), "a")), 0);
  const std::string told =
      "Order kept in ORDERS.NOT, not in the orders file ORDERS.TXT: Access denied (DOS error 5): "
      "ORDERS.TXT\n";
  EXPECT_EQ(ReadWhole(shop_ / "err-a.txt"), told + told);
  const std::string aside = ReadWhole(shop_ / "ORDERS.NOT");
  EXPECT_EQ(aside.find("Order received "), 0u) << aside;
  EXPECT_NE(aside.find("Order received ", 1), std::string::npos) << "both orders kept";
  const std::string screen = ReadWhole(shop_ / "screen-a.txt");
  EXPECT_NE(screen.find("Exiting the Shopwick System..."), std::string::npos) << screen;

  // And a door whose configuration has no line 13 writes no orders file.
  fs::remove(shop_ / "ORDERS.TXT");
  fs::copy_file(fs::path(SHOPWICK_SOURCE_DIR) / "demo" / "DEMO.CFG", shop_ / "DEMO.CFG",
                fs::copy_options::overwrite_existing);
  ASSERT_EQ(InShop(DoorCommand(OrderKeys("Jane Tester", 1), "b")), 0);
  EXPECT_EQ(ReadWhole(shop_ / "err-b.txt"), "");
  EXPECT_FALSE(fs::exists(shop_ / "ORDERS.TXT"));
}

}  // namespace
