// The orders file of configuration line 13: the line read when it is there,
// each received form kept as the caller received it under its heading, and
// a file that cannot be written told to the sysop while the caller goes on.
#include "shop/orders_file.h"

#include "shop/order_form.h"
#include "shop/order_printout.h"
#include "shop_test_session.h"

namespace {

using shoptest::ShopTest;

class OrdersFile : public ShopTest {
 protected:
  void SetUp() override {
    ShopTest::SetUp();
    MakeStore("GIFTS", NumberedProducts(3));
    EnterStore("GIFTS");
    AddOrderEntry(1);
    AddOrderEntry(3);
    shopSettings.storeName = "GIFTS";
    orderForm.shipName = "JANE DOE";
    orderForm.shipCityStateZip = "SPRINGFIELD/IL/62701";
  }
  // The configuration after the door's four lines, read as start-up does.
  void ReadConfig(const std::vector<std::string>& shopLines) {
    std::string text = "DOOR.SYS\r\nThe Lamplight BBS\r\nSAM\r\nSYSOP\r\n";
    for (const std::string& line : shopLines) text += line + "\r\n";
    WriteFile("SHOP.CFG", text);
    doorSession.configFile = pc::FileOpen("SHOP.CFG", pc::FileMode::Input);
    std::string line;
    for (int i = 0; i < 4; ++i) ASSERT_TRUE(pc::FileReadLine(doorSession.configFile, line));
    ReadShopSettings("SHOP.CFG");
  }
  // The form's lines as the caller captured them, the prompts left out.
  std::vector<std::string> CapturedForm() {
    std::vector<std::string> lines = Lines(Sent()), form;
    bool in = false;
    for (const std::string& line : lines) {
      if (line.rfind(" \xDA", 0) == 0) in = true;
      if (in) form.push_back(line);
      if (in && line.rfind(" \xC0", 0) == 0) break;
    }
    return form;
  }
};

const std::vector<std::string> kShopLines = {"Pat", "a", "b", "c", "d", "e", "N,", "4.5"};

TEST_F(OrdersFile, LineThirteenIsReadWhenItIsThere) {
  std::vector<std::string> lines = kShopLines;
  ReadConfig(lines);
  EXPECT_EQ(shopSettings.ordersFile, "") << "twelve lines work as ever";
  EXPECT_EQ(doorSession.configFile, 0);
  lines.push_back("  C:\\SHOP\\ORDERS.TXT ");
  ReadConfig(lines);
  EXPECT_EQ(shopSettings.ordersFile, "C:\\SHOP\\ORDERS.TXT");
  EXPECT_EQ(shopSettings.orderCommand, "");
  lines.push_back(" mail -s \"Shopwick order\" sysop ");
  ReadConfig(lines);
  EXPECT_EQ(shopSettings.orderCommand, "mail -s \"Shopwick order\" sysop");
  lines[8] = "";  // an order command without an orders file
  ReadConfig(lines);
  EXPECT_EQ(shopSettings.ordersFile, "");
  EXPECT_EQ(shopSettings.orderCommand, "mail -s \"Shopwick order\" sysop");
}

TEST_F(OrdersFile, EachReceivedFormIsKeptAsTheCallerReceivedIt) {
  shopSettings.ordersFile = "ORDERS.TXT";
  callerRecord.nodeNumber = 3;
  callerRecord.graphics = 1;
  Type("xy");
  ReceiveOrderForm();
  pc::AdvanceClock(75);
  Type("xy");
  ReceiveOrderForm();
  EXPECT_TRUE(AllTyped());
  std::vector<std::string> form = CapturedForm();
  ASSERT_EQ(form.size(), 14u);  // 12 lines and two products
  std::string body;
  for (const std::string& line : form) body += line + "\r\n";
  // The heading carries the clock's time at each Receive.
  const std::string kept = testsupport::ReadFile("ORDERS.TXT");
  const std::string heading = "Order received 12-22-2026 12:00:00 on node 3 by JOHN SMITH\r\n";
  ASSERT_EQ(kept.size(), 2 * (heading.size() + body.size() + 2)) << kept;
  for (size_t at : {size_t(0), kept.size() / 2}) {
    EXPECT_EQ(kept.substr(at, 26), heading.substr(0, 26));
    EXPECT_EQ(kept.substr(at + 34, heading.size() - 34), heading.substr(34));
    EXPECT_EQ(kept.substr(at + heading.size(), body.size() + 2), body + "\r\n");
  }
  EXPECT_NE(kept.substr(0, heading.size()), kept.substr(kept.size() / 2, heading.size()));
  EXPECT_EQ(body.find("@X"), std::string::npos);
  EXPECT_EQ(body.find('\x1B'), std::string::npos);
}

TEST_F(OrdersFile, WithoutLineThirteenNoFileIsWritten) {
  Type("xy");
  ReceiveOrderForm();
  size_t files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir_)) files += !!entry.exists();
  EXPECT_EQ(files, 2u) << "only the store's two files";
}

TEST_F(OrdersFile, AnEmptyFormIsReceivedButNotKept) {
  shopSettings.ordersFile = "ORDERS.TXT";
  orderForm.entryCount = 0;
  Type("xy");
  ReceiveOrderForm();
  EXPECT_TRUE(AllTyped());
  EXPECT_EQ(CapturedForm().size(), 12u) << "the caller still receives the form";
  EXPECT_FALSE(std::filesystem::exists("ORDERS.TXT"));
}

TEST_F(OrdersFile, AFileThatCannotBeWrittenIsToldToTheSysopAndTheCallerGoesOn) {
  std::filesystem::create_directory("ORDERS.TXT");
  shopSettings.ordersFile = "ORDERS.TXT";
  Type("xy");
  testing::internal::CaptureStderr();
  ReceiveOrderForm();
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_TRUE(AllTyped()) << "the capture-off prompt was answered";
  const std::string message =
      "Order not kept in the orders file ORDERS.TXT: Access denied (DOS error 5): ORDERS.TXT";
  EXPECT_EQ(err, message + "\n") << "no screen here: standard error as well";
  EXPECT_NE(pc::ScreenText().find("Order not kept in the orders file ORDERS.TXT: Access denied"),
            std::string::npos)
      << pc::ScreenText();
  EXPECT_FALSE(Contains(Sent(), "orders file")) << "nothing of it to the caller";
  EXPECT_TRUE(Contains(Sent(), "Turn your Capture Off"));
}

// The log's events once one of them is `last` (the order command's watcher
// writes them after the door has gone on; a minute at most).
std::vector<std::string> LogEventsUpTo(const std::string& last) {
  for (int i = 0; i < 6000; ++i) {
    std::vector<std::string> events = testsupport::SysopLogEvents();
    if (std::find(events.begin(), events.end(), last) != events.end()) return events;
    usleep(10000);
  }
  ADD_FAILURE() << "no \"" << last << "\" in the log";
  return {};
}

// Line 14's command gets the order's text, the same as the orders file
// keeps, wherever the order was kept and without an orders file too.
TEST_F(OrdersFile, TheOrderCommandReceivesTheOrdersText) {
  shopSettings.orderCommand = "cat > GOT.TMP && mv GOT.TMP GOT.TXT && echo handed on";
  std::string kept;
  for (const char* file : {"ORDERS.TXT", "", "NO-SUCH-DIR/ORDERS.TXT"}) {
    SCOPED_TRACE(file);
    shopSettings.ordersFile = file;
    std::filesystem::remove("GOT.TXT");
    std::filesystem::remove("SHOPWICK.LOG");
    pc::SetManualClock(12 * 3600);  // the same heading each time
    Type("xy");
    testing::internal::CaptureStderr();
    ReceiveOrderForm();
    testing::internal::GetCapturedStderr();
    LogEventsUpTo("Order command: handed on");
    const std::string got = testsupport::ReadFile("GOT.TXT");
    if (std::string(file) == "ORDERS.TXT") kept = testsupport::ReadFile("ORDERS.TXT");
    EXPECT_EQ(got, kept) << "as the orders file has it";
  }
}

// A failing command is in the sysop's log; the order is kept all the same,
// and the caller notices nothing.
TEST_F(OrdersFile, AFailingOrderCommandIsLoggedAndTheOrderKept) {
  shopSettings.ordersFile = "ORDERS.TXT";
  shopSettings.orderCommand = "echo mail is down >&2; exit 75";
  Type("xy");
  ReceiveOrderForm();
  EXPECT_EQ(LogEventsUpTo("Order command failed: exit status 75"),
            (std::vector<std::string>{"Order command: mail is down",
                                      "Order command failed: exit status 75"}));
  EXPECT_EQ(testsupport::ReadFile("ORDERS.TXT").rfind("Order received 12-22-2026 12:00:", 0), 0u);
  EXPECT_FALSE(Contains(Sent(), "mail is down"));
}

TEST(PlainText, DropsColourCodesAndExpandsMacros) {
  EXPECT_EQ(shop::PlainText("@X0E \xB3 @X0CREF1@X0E @@x@Xb"), " \xB3 REF1 x");
}

}  // namespace
