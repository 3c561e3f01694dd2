// Browsing a store: opening and refusing stores, the pages of the product
// list and their answers, deleted products, the product screen and ordering
// from it.
#include "shop/store_browsing.h"

#include "shop/order_form.h"
#include "shop/shop_state.h"
#include "shop/shop_text.h"
#include "shop_test_session.h"

using namespace shop;

namespace {

using shoptest::Product;
using shoptest::ShopTest;

// Keys must be queued with Type before Browse, which runs the whole visit in one call. The pages
// are then rebuilt from the text the caller received, not from the shop's own state.
class BrowseStoreTest : public ShopTest {
 protected:
  // The references listed on each page the caller was shown, in order.
  std::vector<std::vector<std::string>> ListedPages() const {
    std::vector<std::vector<std::string>> pages;
    for (const std::string& screen : Screens()) {
      std::vector<std::string> lines = Lines(screen);
      // Only a screen that begins with the list heading is a page; product screens, menus and the
      // text before the first clear-screen are passed over.
      if (lines.empty() || lines[0].rfind("##  ORDER#", 0) != 0) continue;
      std::vector<std::string> references;
      for (const std::string& line : lines)
        if (IsListLine(line)) references.push_back(line.substr(4, 6));
      // A page without products is kept as an empty entry, so the number of pages shown stays
      // right.
      pages.push_back(references);
    }
    return pages;
  }
  // A list line is 78 wide: two digits of slot, two blanks, then the reference at offset 4, which
  // is where ListedPages cuts its six characters. The casts keep isdigit defined for box
  // characters, which may be negative as char.
  static bool IsListLine(const std::string& line) {
    return line.size() == 78 && isdigit(static_cast<unsigned char>(line[0])) &&
           isdigit(static_cast<unsigned char>(line[1])) && line.substr(2, 2) == "  ";
  }
  static std::vector<std::string> References(int first, int last) {
    std::vector<std::string> references;
    for (int n = first; n <= last; ++n) references.push_back(Reference(n));
    return references;
  }
  // Keys left over mean that browsing ended earlier than the script expected, so that fails the
  // test too.
  void Browse(const std::string& store) {
    shopSettings.storeName = store;
    BrowseStore();
    EXPECT_TRUE(AllTyped());
  }
};

TEST_F(BrowseStoreTest, PagesOfAStoreOf45Products) {
  MakeStore("GIFTS", NumberedProducts(45));
  // Next to the end, Next on the last page, Previous from the last page.
  Type("N\rN\rN\rP\rQ\r");
  Browse("GIFTS");
  // Pages hold 20 products, and Next on the last page shows it again. Previous does not return to
  // 21 to 40: the expected start fits 40 back from the record after the last one listed, 46 - 40 =
  // 6.
  std::vector<std::vector<std::string>> expected = {References(1, 20), References(21, 40),
                                                    References(41, 45), References(41, 45),
                                                    References(6, 25)};
  EXPECT_EQ(ListedPages(), expected);
}

TEST_F(BrowseStoreTest, PreviousOnTheFirstTwoPagesStartsAgain) {
  MakeStore("GIFTS", NumberedProducts(45));
  Type("P\rN\rP\rQ\r");
  Browse("GIFTS");
  // By the same count Previous from the second page starts at 41 - 40 = 1, and from the first page
  // it would fall below 1, so the list starts at 1 again.
  std::vector<std::vector<std::string>> expected = {References(1, 20), References(1, 20),
                                                    References(21, 40), References(1, 20)};
  EXPECT_EQ(ListedPages(), expected);
}

TEST_F(BrowseStoreTest, ListLinesShowSlotReferenceDescriptionAndPrice) {
  MakeStore("GIFTS", NumberedProducts(3));
  Type("Q\r");
  Browse("GIFTS");
  // Screen 0 is what was sent before the first clear-screen, so the list is screen 1.
  std::vector<std::string> lines = Lines(Screens().at(1));
  ASSERT_GE(lines.size(), 6u);
  EXPECT_EQ(lines[0], "##  ORDER#  DESCRIPTION" + std::string(50, ' ') + "PRICE");
  EXPECT_EQ(lines[1], "01  P00001  Product number 1" + std::string(38, ' ') + "        1.00");
  EXPECT_EQ(lines[3].substr(0, 12), "03  P00003  ");
  EXPECT_EQ(lines[4], "");
  EXPECT_EQ(lines[5].rfind("Next   Previous   # = Number to view   Order Menu   Quit   : Q", 0),
            0u);
}

TEST_F(BrowseStoreTest, ANumberBeyondThePageIsAskedAgain) {
  MakeStore("GIFTS", NumberedProducts(5));
  Type("7\r0\rX\r\rQ\r");
  Browse("GIFTS");
  ASSERT_EQ(ListedPages().size(), 1u);
  std::string page = Screens().at(1);
  size_t prompts = 0;
  for (size_t at = page.find("Number to view"); at != std::string::npos;
       at = page.find("Number to view", at + 1))
    ++prompts;
  // Four refused answers (7, 0, X and a bare Enter) and the final Q make five prompts, all on one
  // page that is not drawn again.
  EXPECT_EQ(prompts, 5u);
  EXPECT_FALSE(Contains(Sent(), "COST:"));
}

TEST_F(BrowseStoreTest, DeletedProductsTakeNoSlotNotEvenTheLast) {
  std::vector<Product> products = NumberedProducts(5);
  products[1].deleted = true;
  products[4].deleted = true;  // the last record of the index
  MakeStore("GIFTS", products);
  // Slot 4 holds the deleted last record: choosing it shows nothing. The
  // page comes back the same after it and after the order-form menu.
  Type(
      "4\r"
      "O\rQ"
      "Q\r");
  Browse("GIFTS");
  // Slots count only the products shown, so P00004, the fourth record, stands in slot 3.
  std::vector<std::string> page = {Reference(1), Reference(3), Reference(4)};
  EXPECT_EQ(ListedPages(), (std::vector<std::vector<std::string>>{page, page, page}));
  EXPECT_FALSE(Contains(Sent(), "******"));
  EXPECT_FALSE(Contains(Sent(), "COST:"));
  std::vector<std::string> lines = Lines(Screens().at(1));
  EXPECT_EQ(lines[3].substr(0, 2), "03");
}

TEST_F(BrowseStoreTest, TheDeletedLastRecordNeverReachesAnEarlierPagesProduct) {
  std::vector<Product> products = NumberedProducts(21);
  products[20].deleted = true;
  MakeStore("GIFTS", products);
  // A blank answer moves on without clearing the page; the next page holds
  // only the deleted last record, in slot 1.
  Type(" \r1\r1\rQ\r");
  Browse("GIFTS");
  std::vector<std::vector<std::string>> pages = ListedPages();
  // The first page and one more after each of the three answers before Q make four.
  ASSERT_EQ(pages.size(), 4u);
  EXPECT_EQ(pages[0], References(1, 20));
  EXPECT_TRUE(pages[1].empty());
  EXPECT_FALSE(Contains(Sent(), "COST:"));
}

TEST_F(BrowseStoreTest, QuitWithOrdersAsksBeforeEmptyingTheForm) {
  MakeStore("GIFTS", NumberedProducts(3));
  // Order product 2, refuse to abandon it once, then leave.
  Type(
      "2\rO"
      "Q\rN"
      "Q\rY");
  Browse("GIFTS");
  std::string sent = Sent();
  size_t first = sent.find("Abort <This will erase all orders you have chosen> ? ");
  // The test must stop here if nothing was found, because npos + 1 wraps to 0 and the next search
  // would start from the beginning.
  ASSERT_NE(first, std::string::npos);
  EXPECT_NE(sent.find("Abort <", first + 1), std::string::npos);
  EXPECT_EQ(orderForm.entryCount, 0);
  // The list is shown at the start, after the order and after the refusal to abandon it.
  EXPECT_EQ(ListedPages().size(), 3u);
}

TEST_F(BrowseStoreTest, QuitWithAnEmptyFormLeavesAtOnce) {
  MakeStore("GIFTS", NumberedProducts(3));
  Type("Q\r");
  Browse("GIFTS");
  EXPECT_FALSE(Contains(Sent(), "Abort <"));
}

// Refused with the caller's message and a line in the sysop's log saying
// what is wrong.
TEST_F(BrowseStoreTest, EmptyOrDamagedStoresAreRefused) {
  struct Case {
    size_t indexLength, dataLength;
    bool opens;
    const char* logged;
  };
  // Only whole records pass: 100 bytes leave 18 over after one of 82. An empty data file is
  // accepted beside a filled index, but an empty index is not. When both files are wrong, one log
  // line names both.
  const Case cases[] = {
      {0, 0, false, "SHED.IDX holds no product"},
      {100, 0, false, "SHED.IDX is 100 bytes, not whole 82-byte records"},
      {82, 73, false, "SHED.DAT is 73 bytes, not whole 72-byte records"},
      {10, 73, false,
       "SHED.IDX is 10 bytes, not whole 82-byte records; "
       "SHED.DAT is 73 bytes, not whole 72-byte records"},
      {164, 0, true, nullptr},
      {82, 144, true, nullptr},
  };
  for (const Case& c : cases) {
    Boot();
    // The log is removed for each case, since the check below compares all its events with this
    // case's alone.
    std::filesystem::remove("SHOPWICK.LOG");
    WriteFile("SHED.IDX", std::string(c.indexLength, '\0'));
    WriteFile("SHED.DAT", std::string(c.dataLength, ' '));
    shopSettings.storeName = "SHED";
    EXPECT_EQ(OpenStoreFiles(), c.opens) << c.indexLength << "/" << c.dataLength;
    bool refused =
        Contains(Sent(),
                 "Sorry, Can't seem to enter that store.  It's either Empty, Closed Down,\r\n"
                 "or it has been Vandalized. \r\n");
    EXPECT_EQ(refused, !c.opens) << c.indexLength << "/" << c.dataLength;
    // Stays empty for a store that opens, so the comparison also proves that nothing was logged.
    std::vector<std::string> logged;
    if (c.logged)
      logged.push_back(std::string("Store SHED refused, damaged or empty: ") + c.logged);
    EXPECT_EQ(testsupport::SysopLogEvents(), logged);
  }
}

TEST_F(BrowseStoreTest, TheProductScreen) {
  MakeStore("GIFTS",
            {{"AB", "Brass storm lantern", 24.5f, {1, 0, 3, -2, 99, 2, 0}},
             {"LAMP02", "Beeswax candles, box of 12", 8, {}}},
            {"Solid brass, glass chimney.", "Burns eight hours on one filling.",
             "Ships with a spare wick."});
  Type("1\rxQ\r");
  Browse("GIFTS");
  std::string screen;
  for (const std::string& s : Screens())
    if (Contains(s, "COST:")) screen = s;
  std::vector<std::string> lines = Lines(screen);
  ASSERT_GE(lines.size(), 15u);
  // A row is 4 characters of left side, 72 of text and 3 of right side, 79 in all. The first text
  // row is 54 + 18 and the second 59 + 13, both 72.
  const std::string side = std::string(" ") + kBoxVertical + "  ";
  const std::string end = std::string("  ") + kBoxVertical;
  const std::string blank(72, ' ');
  const std::string expected[12] = {
      std::string(" ") + kBoxTopLeft + BoxLine(76) + kBoxTopRight,
      side + DataLine("Brass storm lantern").substr(0, 54) + "      REF#      AB" + end,
      side + std::string(59, ' ') + "COST:   24.50" + end,
      side + blank + end,
      side + DataLine("Solid brass, glass chimney.") + end,
      side + blank + end,
      side + DataLine("Ships with a spare wick.") + end,
      side + blank + end,  // below 0
      side + blank + end,  // beyond the data file
      side + DataLine("Burns eight hours on one filling.") + end,
      side + blank + end,
      std::string(" ") + kBoxBottomLeft + BoxLine(76) + kBoxBottomRight,
  };
  for (size_t i = 0; i < 12; ++i) {
    EXPECT_EQ(lines[i], expected[i]) << "line " << i + 1;
    // Checks the width by itself, so a wrong width built into the expected rows is caught as well.
    EXPECT_EQ(lines[i].size(), 79u) << "line " << i + 1;
  }
  EXPECT_EQ(lines[12], "");
  EXPECT_EQ(lines[13], "");
  EXPECT_EQ(lines[14].rfind("            Hit any key to Return to List, or Type O to Order:  x", 0),
            0u);
  // Any key but O goes back to the list, so the x must not have ordered the product.
  EXPECT_EQ(orderForm.entryCount, 0);
}

TEST_F(BrowseStoreTest, OrderingFromTheProductScreen) {
  MakeStore("GIFTS", NumberedProducts(3));
  // Order product 3, then try once more with a small o; look at product 1
  // without ordering it; view the order form; leave.
  Type(
      "3\rO3\ro1\rx"
      "O\rVxQ"
      "Q\rY");
  Browse("GIFTS");
  std::string sent = Sent();
  std::string form;
  for (const std::string& screen : Screens())
    if (Contains(screen, "SUB-TOTAL")) form = screen;
  // Indexed by product number, so element 0 is not used. Lines are counted, so a product entered
  // twice would give 2.
  int onForm[4] = {};
  for (const std::string& line : Lines(form))
    for (int n = 1; n <= 3; ++n)
      if (Contains(line, Reference(n))) ++onForm[n];
  EXPECT_EQ(onForm[1], 0);
  EXPECT_EQ(onForm[2], 0);
  EXPECT_EQ(onForm[3], 1);
  size_t added = sent.find("Product added to Order Form.");
  ASSERT_NE(added, std::string::npos);
  EXPECT_NE(sent.find("Product already on Order Form!", added), std::string::npos);
  // The second order of product 3 must be answered with the other message, so "added" may appear
  // only once in the whole visit.
  EXPECT_EQ(sent.find("Product added to Order Form.", added + 1), std::string::npos);
  EXPECT_EQ(orderForm.entryCount, 0);  // emptied on leaving
}

}  // namespace
