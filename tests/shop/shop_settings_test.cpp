// The shop's settings from configuration lines 5 to 12, and its identity
// texts.
#include "shop/shop_settings.h"

#include "door/door_state.h"
#include "door/startup_failure.h"
#include "pc/display.h"
#include "shop/shop_state.h"
#include "shop_test_session.h"

using namespace shop;

namespace {

using shoptest::ShopTest;

// Blanks around an unquoted field are dropped and its letters keep their case, so "wi" stays small
// here. A missing field gives an empty string.
TEST(ParseTaxLine, TakesTwoFieldsWithoutBlanksOrQuotes) {
  struct Case {
    const char* line;
    const char* state;
    const char* percent;
  };
  const Case cases[] = {
      {"N, 6", "N", "6"},
      {"IL, 6.25", "IL", "6.25"},
      {"Y,", "Y", ""},
      {"  wi  ,  5  ", "wi", "5"},
      {"\"IL\", \"7.25\"", "IL", "7.25"},
      {"\" IL, x\" , 3", " IL, x", "3"},  // a quoted field keeps its blanks and commas
      {"IL", "IL", ""},
      {"", "", ""},
      {",", "", ""},
  };
  for (const Case& c : cases) {
    // Both start as "?" so that a case expecting an empty field fails if the parser leaves its
    // argument untouched.
    std::string state = "?", percent = "?";
    ParseTaxLine(c.line, state, percent);
    EXPECT_EQ(state, c.state) << c.line;
    EXPECT_EQ(percent, c.percent) << c.line;
  }
}

// The rate is the percentage over 100, so "6.25" gives 0.0625. State "N" gives 0 even with a
// percentage, and an empty percentage gives 0 for any state listed. EXPECT_EQ compares floats
// exactly, so the division must round to the same float as the literal.
TEST(StartingTaxRate, FixedPercentageUnlessNoTax) {
  struct Case {
    const char* state;
    const char* percent;
    float rate;
  };
  const Case cases[] = {
      {"N", "6", 0},     {"IL", "6.25", 0.0625f}, {"Y", "", 0},
      {"Y", "5", 0.05f}, {"IL", "", 0},           {"IL", "7.25", 0.0725f},
  };
  for (const Case& c : cases)
    EXPECT_EQ(StartingTaxRate(c.state, c.percent), c.rate) << c.state << "," << c.percent;
}

TEST(IdentityTexts, AreSetInTheDoorSession) {
  // This test has no fixture to start a session, so it resets the door state itself.
  door::ResetState();
  SetIdentityTexts();
  EXPECT_EQ(doorSession.programName, "Shopwick");
  EXPECT_EQ(doorSession.programVersion, "1.0B /F");
  EXPECT_EQ(doorSession.exitMessage, "Exiting the @X0CShopwick @X0ESystem...");
  EXPECT_EQ(doorSession.exitMessageColour, 14);
  // Searching back from position 0 can match only at the start, so this checks a prefix.
  EXPECT_EQ(doorSession.makerNotice.rfind("@X07", 0), 0u);
  EXPECT_NE(doorSession.makerNotice.find("Shopwick"), std::string::npos);
  EXPECT_EQ(doorSession.makerNoticeColour, 14);
}

class ShopSettingsFile : public ShopTest {
 protected:
  // A configuration file of these lines after the door's four, opened and
  // read up to line 4 as the door's start-up leaves it.
  void OpenConfig(const std::vector<std::string>& shopLines) {
    std::string text = "C:\\PCB\\PCBOARD.SYS\r\nThe Lamplight BBS\r\nSAM\r\nSYSOP\r\n";
    for (const std::string& line : shopLines) text += line + "\r\n";
    WriteFile("SHOP.CFG", text);
    doorSession.configFile = pc::FileOpen("SHOP.CFG", pc::FileMode::Input);
    std::string line;
    for (int i = 0; i < 4; ++i) ASSERT_TRUE(pc::FileReadLine(doorSession.configFile, line));
  }
};

TEST_F(ShopSettingsFile, ReadsLinesFiveToTwelveAndClosesTheFile) {
  OpenConfig({"Pat Owner", "Lamplight Goods and Trading Company Ltd", "", "12 Wick Lane",
              "Candleford, IL 60001", "USA", "il, 6.25", "4.5"});
  // The number is kept because reading sets the session's field to 0, and the closed file could
  // not be checked afterwards.
  int handle = doorSession.configFile;
  ReadShopSettings("SHOP.CFG");
  EXPECT_EQ(doorSession.sysopFullName, "Pat Owner");
  EXPECT_EQ(shopSettings.remitAddress[0], "Lamplight Goods and Tradi");
  EXPECT_EQ(shopSettings.remitAddress[1], std::string(25, ' '));
  EXPECT_EQ(shopSettings.remitAddress[2], "12 Wick Lane             ");
  EXPECT_EQ(shopSettings.remitAddress[4], "USA                      ");
  // The file says "il": the capitals come from ReadShopSettings, as ParseTaxLine keeps the case.
  EXPECT_EQ(shopSettings.taxState, "IL");
  EXPECT_EQ(shopSettings.taxPercent, "6.25");
  EXPECT_EQ(shopSettings.taxRate, 0.0625f);
  EXPECT_EQ(shopSettings.shippingCharge, 4.5f);
  EXPECT_EQ(doorSession.configFile, 0);
  EXPECT_FALSE(pc::FileIsOpen(handle));
}

TEST_F(ShopSettingsFile, ShippingThatIsNoNumberCountsAsZero) {
  OpenConfig({"Pat Owner", "a", "b", "c", "d", "e", "N, 6", "free"});
  ReadShopSettings("SHOP.CFG");
  EXPECT_EQ(shopSettings.shippingCharge, 0);
  EXPECT_EQ(shopSettings.taxRate, 0);
}

TEST_F(ShopSettingsFile, AnEmptyLineFiveLeavesTheSysopNameEmpty) {
  OpenConfig({"", "a", "b", "c", "d", "e", "Y,", "0"});
  ReadShopSettings("SHOP.CFG");
  EXPECT_EQ(doorSession.sysopFullName, "");
  EXPECT_EQ(shopSettings.taxState, "Y");
  EXPECT_EQ(shopSettings.taxRate, 0);
}

TEST_F(ShopSettingsFile, AFileEndingEarlyEndsTheProgramNamingTheLine) {
  for (size_t lines = 0; lines < 8; ++lines) {
    Boot();
    std::vector<std::string> shopLines(lines, "x");
    OpenConfig(shopLines);
    EXPECT_EQ(ExitCodeOf([] { ReadShopSettings("SHOP.CFG"); }), kExitBadSetup);
    std::string expected =
        "configuration file ( SHOP.CFG ) has no line " + std::to_string(5 + lines);
    EXPECT_NE(pc::ScreenText().find(expected), std::string::npos) << pc::ScreenText();
    // The caller's line is open, so the caller is told as well.
    EXPECT_NE(line_.sent.find(expected), std::string::npos) << line_.sent;
  }
}

}  // namespace
