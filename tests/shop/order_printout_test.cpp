// The printed order form: its lines and totals, the title, the address
// columns with their gaps closed, View with its pauses, and Receive with the
// capture prompts and the ordering instructions.
#include "shop/order_printout.h"

#include <algorithm>

#include "door/door_state.h"
#include "pc/display.h"
#include "shop/order_form.h"
#include "shop/shop_state.h"
#include "shop_test_session.h"
#include "tests/expected_order_form.h"

using namespace shop;

namespace {

using shoptest::Product;
using shoptest::ShopTest;

using testsupport::Pad;

// A line moves up by at most one place, into the blank directly above it. A single gap therefore
// closes, but of two blanks in a row one stays: A, blank, blank, D, E becomes A, blank, D, E. In
// the last case E goes from the fifth place to the fourth and no further.
TEST(CloseColumnGaps, MovesLinesUpOncePerBlankLine) {
  struct Case {
    std::vector<std::string> column, closed;
  };
  const Case cases[] = {
      {{"A", "", "C", "D", "E", ""}, {"A", "C", "D", "E", "", ""}},
      {{"A", "", "", "D", "E", ""}, {"A", "", "D", "E", "", ""}},
      {{"SHIP TO:", "JANE", "1 ELM ST", "", "TOWN/IL/1", ""},
       {"SHIP TO:", "JANE", "1 ELM ST", "TOWN/IL/1", "", ""}},
      {{"A", "B", "C", "D", "E", ""}, {"A", "B", "C", "D", "E", ""}},
      {{"", "", "", "", "E", ""}, {"", "", "", "E", "", ""}},
  };
  for (const Case& c : cases) {
    std::string column[6];
    // Column entries are fixed fields of 25 characters, so a blank line here is 25 spaces and not
    // an empty string.
    for (size_t k = 0; k < 6; ++k) column[k] = Pad(c.column[k], 25);
    CloseColumnGaps(column);
    for (size_t k = 0; k < 6; ++k) EXPECT_EQ(column[k], Pad(c.closed[k], 25)) << c.column[0] << k;
  }
}

// The title fills 72 columns. The first one has 36 characters, which leaves 18 spaces on both
// sides; Pad to 54 supplies those on the right.
TEST(OrderFormTitle, IsCentredInSeventyTwoAndCutWhenLonger) {
  EXPECT_EQ(OrderFormTitle("The Lamplight BBS", "GIFTS"),
            std::string(18, ' ') + Pad("The Lamplight BBS - GIFTS Order Form", 54));
  std::string fits(47, 'B');  // 47 + 3 + 8 + 11 = 69 characters
  // Three spare columns split as one on the left and two on the right, the half being rounded
  // down.
  EXPECT_EQ(OrderFormTitle(fits, "STATIONS"), " " + fits + " - STATIONS Order Form  ");
  // Now the text has 71 characters, and half of one spare column rounds down to none, so the title
  // starts at the left edge.
  EXPECT_EQ(OrderFormTitle(fits + "BB", "STATIONS"), fits + "BB - STATIONS Order Form ");
  std::string longName(60, 'L');
  // The full text would be 60 + 3 + 8 + 11 = 82 characters; the cut at 72 keeps the space after
  // STATIONS and drops the words Order Form.
  EXPECT_EQ(OrderFormTitle(longName, "STATIONS"), longName + " - STATIONS ");
  EXPECT_EQ(OrderFormTitle(longName, "STATIONS").size(), 72u);
}

class PrintOrderFormTest : public ShopTest {
 protected:
  void SetUp() override {
    ShopTest::SetUp();
    Configure();
  }
  // Separate from SetUp because tests that call Boot for each case apply these settings again. The
  // second remittance line and the second street are blank, which gives the printed address
  // columns gaps to close.
  void Configure() {
    const char* remit[5] = {"Lamplight Goods", "", "12 Wick Lane", "Candleford, IL 60001", "USA"};
    for (int k = 0; k < 5; ++k) shopSettings.remitAddress[k] = Pad(remit[k], 25);
    shopSettings.storeName = "GIFTS";
    shopSettings.shippingCharge = 4.5f;
    shopSettings.taxRate = 0.0725f;
    orderForm.shipName = Pad("JANE DOE", 25);
    orderForm.shipStreet = Pad("1 ELM ST", 25);
    orderForm.shipStreet2 = Pad("", 25);
    orderForm.shipCityStateZip = Pad("SPRINGFIELD/IL/62701", 25);
  }
  // The lines of the screen or capture that holds the form's top.
  std::vector<std::string> FormLines(const std::string& text) {
    std::vector<std::string> lines = Lines(text);
    // The form starts at the first line with a space and byte DA, the top left box corner in
    // CP437. Where there is none the result is empty, so callers assert the size before they index
    // into it.
    const auto top = std::find_if(lines.begin(), lines.end(), [](const std::string& line) {
      return line.rfind(" \xDA", 0) == 0;
    });
    return {top, lines.end()};
  }
  static size_t Count(const std::string& text, const std::string& piece) {
    size_t count = 0;
    for (size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + 1))
      ++count;
    return count;
  }
};

TEST_F(PrintOrderFormTest, ViewShowsEveryLineWithTotals) {
  MakeStore("GIFTS", {{"LAMP01", "Brass storm lantern", 24.5f},
                      {"CANDL2", "Beeswax candles, box of 12", 8}});
  EnterStore("GIFTS");
  AddOrderEntry(1);
  AddOrderEntry(2);
  // The key is queued before the call because PrintOrderForm waits for one at its end; AllTyped
  // below then shows that it was taken.
  Type("x");
  PrintOrderForm(false);
  std::vector<std::string> lines = FormLines(Screens().back());
  // 32.50 at 7.25% is 2.35625, rounded up to 2.36625; the total keeps the
  // unrounded tax and is cut to 39.36.
  const std::vector<std::string> expected =
      testsupport::ExpectedOrderForm{
          .title = std::string(18, ' ') + Pad("The Lamplight BBS - GIFTS Order Form", 54),
          .items = {{"LAMP01", "Brass storm lantern", "24.50"},
                    {"CANDL2", "Beeswax candles, box of 12", "8.00"}},
          .remitTo = {"Lamplight Goods", "12 Wick Lane", "Candleford, IL 60001", "USA", ""},
          .shipTo = {"SHIP TO:", "JANE DOE", "1 ELM ST", "SPRINGFIELD/IL/62701", ""},
          .subTotal = "32.50",
          .tax = "2.36",
          .shipping = "4.50",
          .total = "39.36"}
          .Lines();
  ASSERT_GE(lines.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    // The sent text is CP437 and the expected lines are UTF-8, hence the conversion. The width is
    // measured on the raw line, where a character is one byte.
    EXPECT_EQ(pc::Cp437ToUtf8(lines[i]), expected[i]) << "line " << i + 1;
    EXPECT_EQ(lines[i].size(), 79u) << "line " << i + 1;
  }
  EXPECT_TRUE(Contains(Sent(), "Press [ANY KEY] to continue:"));
  EXPECT_TRUE(AllTyped());
}

// With no entries the tax stays at 0.00 instead of being rounded up to a cent, and the total is
// the shipping alone. The rows below the products move down by one per entry: TOTAL is at index 10
// here and at 22 with twelve entries.
TEST_F(PrintOrderFormTest, AnEmptyFormChargesOnlyShipping) {
  MakeStore("GIFTS", NumberedProducts(1));
  EnterStore("GIFTS");
  Type("x");
  PrintOrderForm(false);
  std::vector<std::string> lines = FormLines(Screens().back());
  ASSERT_GE(lines.size(), 12u);
  EXPECT_TRUE(Contains(lines[6], "SUB-TOTAL     0.00"));
  EXPECT_TRUE(Contains(lines[7], "TAX     0.00"));
  EXPECT_TRUE(Contains(lines[10], "TOTAL     4.50"));
}

// A form has 12 lines plus one per entry, and a pause comes after 22 lines only if more follow: 34
// entries make 46 lines, so the pauses fall after 22 and 44.
TEST_F(PrintOrderFormTest, ViewPausesEveryTwentyTwoLines) {
  struct Case {
    int entries;
    const char* answers;  // at the More prompts, then the key at the end
    size_t pauses;
    bool totalsShown;
  };
  const Case cases[] = {
      {10, "x", 0, true},    // 22 lines: nothing left to pause for
      {12, "Yx", 1, true},   // 24 lines
      {34, "YYx", 2, true},  // 46 lines
      {34, "Cx", 1, true},   // the rest without pauses
      {12, "Nx", 1, false},  // the rest not shown
  };
  for (const Case& c : cases) {
    Boot();
    Configure();
    MakeStore("GIFTS", NumberedProducts(c.entries));
    EnterStore("GIFTS");
    for (int n = 1; n <= c.entries; ++n) AddOrderEntry(n);
    Type(c.answers);
    PrintOrderForm(false);
    std::string sent = Sent();
    EXPECT_EQ(Count(sent, "More ["), c.pauses) << c.entries << " " << c.answers;
    // The leading spaces tell the TOTAL row from SUB-TOTAL, where a hyphen stands before the word.
    EXPECT_EQ(Contains(sent, "       TOTAL"), c.totalsShown) << c.entries << " " << c.answers;
    EXPECT_TRUE(AllTyped()) << c.entries << " " << c.answers;
    if (c.pauses > 0) {
      std::vector<std::string> lines = FormLines(Screens().back());
      ASSERT_GT(lines.size(), 22u) << c.entries;
      EXPECT_TRUE(Contains(lines[22], "More [")) << c.entries;
    }
  }
}

TEST_F(PrintOrderFormTest, ReceiveSendsThePlainFormBetweenTheCapturePrompts) {
  MakeStore("GIFTS", NumberedProducts(12));
  EnterStore("GIFTS");
  for (int n = 1; n <= 12; ++n) AddOrderEntry(n);
  WriteFile("ORDER.INF", "Mail this form to @X0Fus@X07.\r\nWe ship within a week.\r\n");
  // Colour is on for this caller, so the check for escape sequences has something to catch, and
  // the value must be 1 again once Receive returns.
  callerRecord.graphics = 1;
  Type("xy");
  ReceiveOrderForm();
  EXPECT_TRUE(AllTyped());
  EXPECT_EQ(callerRecord.graphics, 1);
  std::string sent = Sent();
  size_t on = sent.find("Turn your Capture on and then Press Any Key to Continue");
  size_t off = sent.find("Turn your Capture Off and then Press Any Key to Continue ");
  ASSERT_NE(on, std::string::npos);
  ASSERT_NE(off, std::string::npos);
  std::string capture = sent.substr(on, off - on);
  EXPECT_EQ(capture.find('\x1B'), std::string::npos);  // no colour sequences
  EXPECT_EQ(capture.find('\f'), std::string::npos);    // no clear screen
  EXPECT_EQ(Count(capture, "More ["), 0u);             // 24 lines without a pause
  std::vector<std::string> lines = FormLines(capture);
  // The form's 24 lines take indexes 0 to 23; the two lines of ORDER.INF without their @X codes
  // and a blank line follow, 27 in all.
  ASSERT_GE(lines.size(), 27u);
  EXPECT_TRUE(Contains(lines[5], "P00001"));
  EXPECT_TRUE(Contains(lines[16], "P00012"));
  EXPECT_TRUE(Contains(lines[22], "TOTAL    88.16"));  // 78 + 5.665 + 4.50, cut
  EXPECT_EQ(lines[24], "Mail this form to us.");
  EXPECT_EQ(lines[25], "We ship within a week.");
  EXPECT_EQ(lines[26], "");
}

// The capture sends no colour, but the board gets the caller's own graphics
// back (DOOR.SYS line 20) however the session ends during it.
TEST_F(PrintOrderFormTest, TheCallersGraphicsGoBackToTheBoardHoweverTheCaptureEnds) {
  struct Case {
    const char* way;
    const char* localKeys;   // the sysop's
    const char* typed;       // the caller's
    const char* hangUpWhen;  // the caller hangs up once this has been sent
    int deadline;            // minute of the day the caller's time runs out
    const char* shown;       // on the sysop's screen at the end
  } cases[] = {
      {"hang-up at the first prompt", "", "", "Turn your Capture on", 1200, "Carrier Dropped"},
      {"hang-up at the second prompt", "", "x", "Turn your Capture Off", 1200, "Carrier Dropped"},
      {"keyboard time-out", "", "x", nullptr, 1200, "time has expired"},
      {"time up", "", "x", nullptr, 721, "your time is up"},
      {"the sysop's F8", "{F8}", "", nullptr, 1200, "Sysop requested you return"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.way);
    Boot(c.localKeys);
    Configure();
    MakeStore("GIFTS", NumberedProducts(1));
    EnterStore("GIFTS");
    AddOrderEntry(1);
    WriteFile("DOOR.SYS", "COM1:\r\n2400\r\n8\r\n1\r\nN\r\n");
    // Path and type tell the door which drop file to write back when the session ends, and in
    // which layout.
    doorSession.dropFilePath = "DOOR.SYS";
    doorSession.dropFileType = "DOORSYS";
    callerRecord.graphics = 1;
    // Minutes of the day: 1200 is 20:00, far enough off not to matter, and 721 is 12:01, which
    // runs out while a prompt waits.
    callerRecord.sessionDeadline = c.deadline;
    struct HangUp {
      const char* when;
      serialtest::MemoryLine* line;
    } hangUp{c.hangUpWhen, &line_};
    // The hook runs while the door waits for a key, so the carrier drops in the middle of a
    // prompt. Clearing the text makes it act once. It holds a pointer to a local, so it has to be
    // removed before this pass of the loop ends.
    int hook = pc::AddIdleHook(
        [](void* context) {
          auto& h = *static_cast<HangUp*>(context);
          if (h.when && h.line->sent.find(h.when) != std::string::npos) {
            h.line->DropCarrier();
            h.when = nullptr;
          }
        },
        &hangUp);
    Type(c.typed);
    EXPECT_EQ(ExitCodeOf([] { ReceiveOrderForm(); }), 0);
    pc::RemoveIdleHook(hook);
    EXPECT_TRUE(Contains(pc::ScreenText(), c.shown)) << pc::ScreenText();
    std::vector<std::string> written = Lines(testsupport::ReadFile("DOOR.SYS"));
    ASSERT_GE(written.size(), 20u);
    EXPECT_EQ(written[19], "GR");
  }
}

TEST_F(PrintOrderFormTest, ReceiveWithoutOrderInstructions) {
  MakeStore("GIFTS", NumberedProducts(1));
  EnterStore("GIFTS");
  AddOrderEntry(1);
  Type("xy");
  ReceiveOrderForm();
  std::string sent = Sent();
  EXPECT_FALSE(Contains(sent, "File not found"));
  EXPECT_TRUE(Contains(sent, "TOTAL"));
}

}  // namespace
