// A whole visit in a local session, from the door's start-up to QUIT: the
// log-on, the welcome screen, a store, two products viewed and ordered, the
// name and address with the sales tax asked, the form received with the
// ordering instructions, and the screen checked while the form is on it.
#include <gtest/gtest.h>

#include "shop/main_menu.h"
#include "shop_test_session.h"
#include "tests/expected_order_form.h"

using namespace shop;

namespace {

using shoptest::ShopTest;

using testsupport::Pad;

std::string TrimRight(const std::string& text) {
  size_t end = text.find_last_not_of(' ');
  return end == std::string::npos ? "" : text.substr(0, end + 1);
}

std::vector<std::string> Rows(const std::string& screen) {
  std::vector<std::string> rows;
  size_t start = 0;
  for (size_t end; (end = screen.find('\n', start)) != std::string::npos; start = end + 1)
    rows.push_back(screen.substr(start, end - start));
  if (start < screen.size()) rows.push_back(screen.substr(start));
  return rows;
}

class ShopSession : public ShopTest {
 protected:
  void SetUp() override {
    ShopTest::SetUp();
    WriteFile("SHOP.CFG",
              "C:\\PCB\\PCBOARD.SYS\r\nThe Lamplight BBS\r\nSam\r\nSysop\r\nSam Sysop\r\n"
              "Lamplight Goods\r\n\r\n12 Wick Lane\r\nCandleford, IL 60001\r\nUSA\r\n"
              "IL,\r\n4.50\r\n");
    WriteFile("WELCOME", "Welcome to the Lamplight shops!\r\n");
    WriteFile("MAINM", "Stores: GIFTS\r\n");
    WriteFile("ORDER.INF", "Mail this form to us.\r\n");
    MakeStore("GIFTS",
              {{"LAMP01", "Brass storm lantern", 24.5f, {1}},
               {"CANDL2", "Beeswax candles, box of 12", 8}},
              {"Solid brass, glass chimney."});
  }
};

TEST_F(ShopSession, AWholeOrderFromStartUpToQuit) {
  // Log-on, welcome, two products ordered, name and address with the sales
  // tax, receive, leave the store and quit.
  Boot(
      "Jane Tester{ENTER}n{ENTER}x"
      "gifts{ENTER}1{ENTER}O2{ENTER}O"
      "O{ENTER}FJane Tester{ENTER}1 Elm St{ENTER}{ENTER}Springfield{ENTER}IL{ENTER}62701{ENTER}"
      "6.25{ENTER}y"
      "Rxy"
      "QQ{ENTER}Yquit{ENTER}");
  SnapshotWhenShown("Turn your Capture Off");
  int code = ExitCodeOf([] { RunShop("shop.cfg LOCAL"); });
  EXPECT_EQ(code, 0);
  EXPECT_TRUE(AllTyped());
  EXPECT_TRUE(pc::ScreenText().find("Exiting the Shopwick System...") != std::string::npos);

  std::vector<std::string> rows = Rows(Snapshot());
  size_t top = 0;
  while (top < rows.size() && rows[top].rfind(" ┌", 0) != 0) ++top;
  ASSERT_LT(top + 17, rows.size()) << Snapshot();
  EXPECT_EQ(TrimRight(rows[top - 3]), "Turn your Capture on and then Press Any Key to Continuex")
      << Snapshot();
  // 32.50 at 6.25% is 2.03125, rounded up to 2.04125.
  std::vector<std::string> expected =
      testsupport::ExpectedOrderForm{
          .title = std::string(18, ' ') + Pad("The Lamplight BBS - GIFTS Order Form", 54),
          .items = {{"LAMP01", "Brass storm lantern", "24.50"},
                    {"CANDL2", "Beeswax candles, box of 12", "8.00"}},
          .remitTo = {"Lamplight Goods", "12 Wick Lane", "Candleford, IL 60001", "USA", ""},
          .shipTo = {"SHIP TO:", "JANE TESTER", "1 ELM ST", "SPRINGFIELD/IL/62701", ""},
          .subTotal = "32.50",
          .tax = "2.04",
          .shipping = "4.50",
          .total = "39.04"}
          .Lines();
  for (const char* line :
       {"Mail this form to us.", "", "Turn your Capture Off and then Press Any Key to Continue"})
    expected.push_back(line);
  for (size_t i = 0; i < expected.size(); ++i)
    EXPECT_EQ(rows[top + i], expected[i]) << "form line " << i + 1;
}

}  // namespace
