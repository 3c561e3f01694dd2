// The orders file of configuration line 13: the line read when it is there,
// each received form kept as the caller received it under its heading, a
// lock held by another node waited out while the caller is there, and an
// order the file cannot take kept whole in ORDERS.NOT while the caller goes
// on.
#include "shop/orders_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "pc/sysop_log.h"
#include "shop/order_form.h"
#include "shop/order_printout.h"
#include "shop_test_session.h"

namespace {

using shoptest::ShopTest;

class OrdersFile : public ShopTest {
 protected:
  void SetUp() override {
    ShopTest::SetUp();
    Prepare();
  }
  void Prepare() {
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

// The orders file's text with the time of day in each heading as hh:mm:ss
// (it is the clock's at the Receive, which the waits move on).
std::string Untimed(std::string kept) {
  for (size_t at = kept.find("Order received "); at != std::string::npos;
       at = kept.find("Order received ", at + 1))
    kept.replace(at + 26, 8, "hh:mm:ss");
  return kept;
}
const std::string kHeading = "Order received 12-22-2026 hh:mm:ss on node 1 by JOHN SMITH\r\n";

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
  EXPECT_EQ(testsupport::SysopLogEvents(),
            std::vector<std::string>(2, "Order by JOHN SMITH kept in the orders file ORDERS.TXT"));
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

// The caller's session goes on and notices nothing; the sysop is told in
// the log, and on standard error as well (the tests have no screen) unless
// that is the caller's line.
TEST_F(OrdersFile, AnOrderTheFileCannotTakeIsKeptWholeInOrdersNot) {
  struct Case {
    const char* file;
    const char* why;  // "": ORDERS.NOT cannot take it either
    void (*prepare)(const char* file);
    bool stderrIsCallers = false;
  } cases[] = {
      {"ORDERS.TXT", "Access denied (DOS error 5): ORDERS.TXT",
       [](const char* file) { std::filesystem::create_directory(file); }},
      {"ORDERS.TXT", "Access denied (DOS error 5): ORDERS.TXT",
       [](const char* file) {
         testsupport::WriteFile(file, "earlier\r\n");
         chmod(file, 0444);
       }},
      {"ORDERS.TXT", "Access denied (DOS error 5): ORDERS.TXT",
       [](const char* file) {
         testsupport::WriteFile(file, "earlier\r\n");
         chmod(file, 0444);
       },
       true},
      {"ORDERS.TXT", "Disk full (DOS error 39): ORDERS.TXT",
       [](const char* file) {
         testsupport::WriteFile(file, "earlier\r\n");
         pc::InjectFileFault(pc::FileFault::Write, pc::kDosDiskFull);
       }},
      {"NODIR\\ORDERS.TXT", "Path not found (DOS error 3): NODIR\\ORDERS.TXT", [](const char*) {}},
      {"ORDERS.TXT", "",
       [](const char* file) {
         std::filesystem::create_directory(file);
         std::filesystem::create_directory("ORDERS.NOT");
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.file) + " " + c.why);
    Boot();
    Prepare();
    for (const char* name : {"ORDERS.TXT", "ORDERS.NOT"}) {
      if (std::filesystem::exists(name)) chmod(name, 0644);
      std::filesystem::remove_all(name);
    }
    c.prepare(c.file);
    const bool fileThere = std::filesystem::is_regular_file(c.file);
    shopSettings.ordersFile = c.file;
    pc::SetLogStderrIsCallers(c.stderrIsCallers);
    std::filesystem::remove("SHOPWICK.LOG");
    Type("xy");
    testing::internal::CaptureStderr();
    ReceiveOrderForm();
    std::string told = testing::internal::GetCapturedStderr();
    pc::ClearFileFaults();
    EXPECT_TRUE(AllTyped()) << "the capture-off prompt was answered";
    EXPECT_FALSE(Contains(Sent(), "ORDERS")) << "nothing of it to the caller";
    if (fileThere) {
      EXPECT_EQ(testsupport::ReadFile(c.file), "earlier\r\n");
    }
    const std::string message =
        *c.why == '\0'
            ? "Order lost: the orders file ORDERS.TXT: Access denied (DOS error 5): ORDERS.TXT; "
              "ORDERS.NOT: Access denied (DOS error 5): ORDERS.NOT"
            : std::string("Order kept in ORDERS.NOT, not in the orders file ") + c.file + ": " +
                  c.why;
    EXPECT_EQ(testsupport::SysopLogEvents(), std::vector<std::string>{message});
    EXPECT_EQ(told, c.stderrIsCallers ? "" : message + "\n");
    if (*c.why == '\0') continue;
    EXPECT_TRUE(Contains(pc::ScreenText(), message.substr(0, 60))) << pc::ScreenText();
    std::string body;
    for (const std::string& line : CapturedForm()) body += line + "\r\n";
    EXPECT_EQ(Untimed(testsupport::ReadFile("ORDERS.NOT")), kHeading + body + "\r\n");
  }
}

// Another node holds the orders file's lock for minutes: the door waits at
// its idle point (the clock stepped at each wait), then adds the order once
// the lock is free, or keeps it in ORDERS.NOT when the caller hangs up first.
TEST_F(OrdersFile, AnOrderWaitsOutALockHeldLongAndIsNeverLost) {
  struct Case {
    double heldSeconds;
    bool callerHangsUp;  // at that time, the lock still held
  } cases[] = {{600, false}, {90, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.callerHangsUp ? "hang-up" : "released");
    Boot();
    Prepare();
    std::filesystem::remove("ORDERS.NOT");
    testsupport::WriteFile("ORDERS.TXT", "earlier\r\n");
    shopSettings.ordersFile = "ORDERS.TXT";
    struct Holder {
      int fd = -1;
      uint64_t until = 0;
      bool hangUp = false, done = false, intactWhileHeld = false;
      serialtest::MemoryLine* line = nullptr;
    } holder;
    holder.fd = open("ORDERS.TXT", O_RDWR);
    ASSERT_GE(holder.fd, 0);
    struct flock whole {};
    whole.l_type = F_WRLCK;
    whole.l_whence = SEEK_SET;
    ASSERT_EQ(fcntl(holder.fd, F_OFD_SETLK, &whole), 0);
    holder.until = pc::ClockNanos() + static_cast<uint64_t>(c.heldSeconds * 1e9);
    holder.hangUp = c.callerHangsUp;
    holder.line = &line_;
    int hook = pc::AddIdleHook(
        [](void* context) {
          auto& h = *static_cast<Holder*>(context);
          if (h.done || pc::ClockNanos() < h.until) return;
          h.done = true;
          h.intactWhileHeld = testsupport::ReadFile("ORDERS.TXT") == "earlier\r\n";
          if (h.hangUp)
            h.line->DropCarrier();
          else
            close(h.fd);
        },
        &holder);
    Type("xy");
    testing::internal::CaptureStderr();
    int exitCode = -1;
    if (c.callerHangsUp)
      exitCode = ExitCodeOf([] { ReceiveOrderForm(); });
    else
      ReceiveOrderForm();
    std::string told = testing::internal::GetCapturedStderr();
    pc::RemoveIdleHook(hook);
    if (c.callerHangsUp) close(holder.fd);

    EXPECT_TRUE(holder.done) << "the door waited out the lock";
    EXPECT_TRUE(holder.intactWhileHeld) << "nothing added while the lock was held";
    std::string body;
    for (const std::string& line : CapturedForm()) body += line + "\r\n";
    const std::string record = kHeading + body + "\r\n";
    const std::string waiting = "Waiting for ORDERS.TXT, locked by another program...\n";
    if (c.callerHangsUp) {
      EXPECT_EQ(exitCode, 0);
      EXPECT_EQ(testsupport::ReadFile("ORDERS.TXT"), "earlier\r\n");
      EXPECT_EQ(Untimed(testsupport::ReadFile("ORDERS.NOT")), record);
      EXPECT_EQ(told, waiting +
                          "Order kept in ORDERS.NOT, not in the orders file ORDERS.TXT: still "
                          "locked by another program when the caller left\n");
    } else {
      EXPECT_TRUE(AllTyped());
      EXPECT_TRUE(Contains(Sent(), "Turn your Capture Off"));
      EXPECT_EQ(Untimed(testsupport::ReadFile("ORDERS.TXT")), "earlier\r\n" + record);
      EXPECT_FALSE(std::filesystem::exists("ORDERS.NOT"));
      EXPECT_EQ(told, waiting);
    }
  }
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
            (std::vector<std::string>{"Order by JOHN SMITH kept in the orders file ORDERS.TXT",
                                      "Order command: mail is down",
                                      "Order command failed: exit status 75"}));
  EXPECT_EQ(testsupport::ReadFile("ORDERS.TXT").rfind("Order received 12-22-2026 12:00:", 0), 0u);
  EXPECT_FALSE(Contains(Sent(), "mail is down"));
}

TEST(PlainText, DropsColourCodesAndExpandsMacros) {
  EXPECT_EQ(shop::PlainText("@X0E \xB3 @X0CREF1@X0E @@x@Xb"), " \xB3 REF1 x");
}

}  // namespace
