// The order form: its limits, delete by reference, clear, the name and
// address with the sales-tax rules, and the order-form menu.
#include "shop/order_form.h"

#include "shop/shop_state.h"
#include "shop/shop_text.h"
#include "shop_test_session.h"

using namespace shop;

namespace {

using shoptest::Product;
using shoptest::ShopTest;

// Exercises the order form from single calls up to whole menu sessions. The form and the shop
// settings are globals that the tests set and inspect directly. The form holds record numbers of
// the store that was entered, so MakeStore and EnterStore come before any product is added. Menu
// and FillNameAddress read keys queued beforehand, which means that each question asked needs its
// answer in the typed text, in order.
class OrderFormTest : public ShopTest {
 protected:
  void Order(std::initializer_list<long> records) {
    // The reply of AddOrderEntry is dropped, so a refused record shows up just in a later look at
    // the entries.
    for (long record : records) AddOrderEntry(record);
  }
  std::vector<long> Entries() const {
    // The first entryCount elements are the form; whatever lies behind them is ignored. That is
    // why a test can shorten or empty the form by setting the count.
    return std::vector<long>(orderForm.entries, orderForm.entries + orderForm.entryCount);
  }
  void Menu() {
    OrderMenu();
    // A menu that returned too early would leave keys behind.
    EXPECT_TRUE(AllTyped());
  }
};

TEST_F(OrderFormTest, TheDollarLimitLooksOnlyAtWhatIsOnTheForm) {
  MakeStore(
      "GIFTS",
      {{"A", "a", 20000}, {"B", "b", 12500}, {"C", "c", 1}, {"D", "d", 30000}, {"E", "e", 5000}});
  EnterStore("GIFTS");
  EXPECT_EQ(AddOrderEntry(1), "@X0BProduct added to Order Form.");
  // The new product's own price is not counted: the form holds 20000 here, so 12500 is accepted
  // and brings it to 32500. The next product is refused although it costs 1, because the form is
  // already past 32000.
  EXPECT_EQ(AddOrderEntry(2), "@X0BProduct added to Order Form.");
  EXPECT_EQ(AddOrderEntry(3), "@X0BSorry, you've hit the $32,000 limit");
  EXPECT_EQ(Entries(), (std::vector<long>{1, 2}));

  orderForm.entryCount = 0;
  EXPECT_EQ(AddOrderEntry(4), "@X0BProduct added to Order Form.");
  EXPECT_EQ(AddOrderEntry(5), "@X0BProduct added to Order Form.");  // 30000 on the form
  EXPECT_EQ(Entries(), (std::vector<long>{4, 5}));
}

TEST_F(OrderFormTest, FiftyEntriesAndNoProductTwice) {
  MakeStore("GIFTS", NumberedProducts(51));
  EnterStore("GIFTS");
  for (long n = 1; n <= 50; ++n) ASSERT_EQ(AddOrderEntry(n), "@X0BProduct added to Order Form.");
  EXPECT_EQ(AddOrderEntry(51), "@X0CSorry, Only 50 Orders per Order Form!");
  // The form is full and the product is on it as well; the answer about the duplicate takes
  // precedence.
  EXPECT_EQ(AddOrderEntry(7), "@X0CProduct already on Order Form!");
  // Records 1 to 3 remain, so record 2 is still a duplicate while there is room again.
  orderForm.entryCount = 3;
  EXPECT_EQ(AddOrderEntry(2), "@X0CProduct already on Order Form!");
  EXPECT_EQ(orderForm.entryCount, 3);
}

TEST_F(OrderFormTest, DeleteRemovesEveryEntryWithTheReference) {
  MakeStore("GIFTS",
            {{"B2", "first", 1}, {"C3", "other", 2}, {"B2", "second", 3}, {"lc1", "lower", 4}});
  EnterStore("GIFTS");
  // Records 1 and 3 share the reference B2 and both go on the form: a duplicate is judged by
  // record, not by reference.
  Order({1, 2, 3, 4});
  EXPECT_EQ(DeleteOrderEntries("B2"), 2);
  // The remaining entries close up and keep their order.
  EXPECT_EQ(Entries(), (std::vector<long>{2, 4}));
  EXPECT_EQ(DeleteOrderEntries("LC1"), 0);  // a reference stored in lower case never matches
  EXPECT_EQ(DeleteOrderEntries("ZZ"), 0);
  EXPECT_EQ(Entries(), (std::vector<long>{2, 4}));
}

TEST_F(OrderFormTest, TheMenuBox) {
  MakeStore("GIFTS", NumberedProducts(1));
  EnterStore("GIFTS");
  Type("Q");
  Menu();
  std::vector<std::string> lines = Lines(Screens().at(1));
  const std::string top = std::string(18, ' ') + kBoxTopLeft + BoxLine(41) + kBoxTopRight;
  const std::string bottom = std::string(18, ' ') + kBoxBottomLeft + BoxLine(41) + kBoxBottomRight;
  const char* items[] = {"C)lear ALL Orders",   "D)elete Order",    "F)ill in Name/Address",
                         "R)eceive Order Form", "V)iew Order Form", "Q)uit Order System"};
  ASSERT_GE(lines.size(), 9u);
  EXPECT_EQ(lines[0], top);
  for (size_t i = 0; i < 6; ++i) {
    std::string item = std::string(18, ' ') + kBoxVertical + std::string(10, ' ') + items[i];
    // Column 60 is the margin of 18, the left border and the 41 columns inside. "C)lear ALL
    // Orders" ends at column 46 and gets 14 spaces, which puts the right border under the corner.
    item += std::string(60 - item.size(), ' ') + kBoxVertical;
    EXPECT_EQ(lines[1 + i], item);
  }
  EXPECT_EQ(lines[7], bottom);
  EXPECT_EQ(lines[8], "                                 Enter Choice: Q");
  // The ship-to fields are blank once the menu has been shown.
  EXPECT_EQ(orderForm.shipName, std::string(25, ' '));
  // The fields have a fixed width, so a blank one is 25 spaces and not an empty string.
  EXPECT_EQ(orderForm.shipCityStateZip, std::string(25, ' '));
}

TEST_F(OrderFormTest, DeleteOnTheMenu) {
  MakeStore("GIFTS", {{"B2", "first", 1}, {"C3", "other", 2}, {"B2", "second", 3}});
  EnterStore("GIFTS");
  Order({1, 2, 3});
  // Three deletes: a reference in lower case, an empty answer that aborts, and a reference that is
  // not on the form.
  Type(
      "Db2\r"
      "D\r"
      "Dzz\r"
      "Q");
  Menu();
  std::string sent = Sent();
  EXPECT_TRUE(Contains(sent, "Enter Reference # of Item to Delete: b2"));
  // The typed b2 is echoed as it came but looked up in capitals. One answer removes both B2
  // records, which leaves record 2.
  EXPECT_TRUE(Contains(sent, "Product [B2] removed from Order Form\r\n"));
  EXPECT_TRUE(Contains(sent, "Aborting\r\n"));
  EXPECT_TRUE(Contains(sent, "[ZZ] Not Found\r\n"));
  EXPECT_EQ(Entries(), (std::vector<long>{2}));
}

TEST_F(OrderFormTest, ClearAsksWithoutEchoAndEchoComesBack) {
  MakeStore("GIFTS", NumberedProducts(2));
  EnterStore("GIFTS");
  Order({1, 2});
  // An answer other than Y or N is asked again; N keeps the entries.
  Type(
      "CxN"
      "CY"
      "FJane Doe\r1 Elm St\r\rSpringfield\rIL\r62701\ry"
      "Q");
  // The typed address has no answer for a sales-tax question. With N as the tax state a caller
  // from IL is not asked, so the final y reaches "Everything Correct?".
  shopSettings.taxState = "N";
  Menu();
  std::string sent = Sent();
  const std::string question = " Clear all Products from Order Form? ";
  // The two questions stand side by side because the x between them is neither echoed nor
  // accepted.
  EXPECT_TRUE(Contains(sent, question + question + "\r\nAborted!"));
  EXPECT_TRUE(Contains(sent, question + "All Order Form entries Cleared..."));
  EXPECT_EQ(orderForm.entryCount, 0);
  // The answers after the question are seen as typed.
  EXPECT_TRUE(Contains(sent, "     Enter your Full Name: Jane Doe\r\n"));
  EXPECT_TRUE(Contains(sent, "      Enter your Zip Code: 62701\r\n"));
  EXPECT_TRUE(Contains(sent, "Everything Correct? y"));
}

TEST_F(OrderFormTest, ReceiveNeedsTheAddressFirst) {
  MakeStore("GIFTS", NumberedProducts(1));
  EnterStore("GIFTS");
  // The refusal takes no further key, so the Q still reaches the menu.
  Type("RQ");
  Menu();
  EXPECT_TRUE(Contains(Sent(), "Please <F>ill out name/address first."));
  EXPECT_FALSE(Contains(Sent(), "Turn your Capture on"));
}

TEST_F(OrderFormTest, FillInStoresCapitalsAndAsksAgainUntilCorrect) {
  shopSettings.taxState = "N";
  // Six answers, five of them empty, and then n, which starts again from the first question.
  Type("Wrong Name\r\r\r\r\r\rn");
  // City, state and zip are each one character too long. The extra character must be dropped; if
  // it spilled over, it would become part of the next answer.
  Type("Jane Doe\r1 Elm St\r\rSpringfieldXXXXXX\rilx\r627019\rY");
  FillNameAddress();
  EXPECT_TRUE(AllTyped());
  EXPECT_EQ(orderForm.shipName, "JANE DOE                 ");
  EXPECT_EQ(orderForm.shipStreet, "1 ELM ST                 ");
  EXPECT_EQ(orderForm.shipStreet2, std::string(25, ' '));
  // A city of 16, a state of 2 and a zip of 5 fill the 25 characters exactly.
  EXPECT_EQ(orderForm.shipCityStateZip, "SPRINGFIELDXXXXX/IL/62701");
  std::vector<std::string> screens = Screens();
  int asked = 0;
  for (const std::string& screen : screens)
    if (Contains(screen, "     Enter your Full Name: ")) ++asked;
  // Each round has its own screen, so counting screens counts the rounds.
  EXPECT_EQ(asked, 2);
}

TEST(TaxRuleFor, SettlesFromTheStateAndThePercentage) {
  struct Case {
    const char* taxState;
    const char* taxPercent;
    const char* cityStateZip;
    TaxRule rule;
  };
  // Y taxes every caller; any other text must equal the part between the slashes, and N is no
  // exception to that. Once the tax applies, a given percentage makes the rule Fixed and an empty
  // one makes it Ask.
  const Case cases[] = {
      {"IL", "", "CHICAGO/IL/60601", TaxRule::Ask},
      {"IL", "", "MADISON/WI/53703", TaxRule::None},
      {"IL", "6.25", "CHICAGO/IL/60601", TaxRule::Fixed},
      {"IL", "6.25", "MADISON/WI/53703", TaxRule::None},
      {"Y", "5", "MADISON/WI/53703", TaxRule::Fixed},
      {"Y", "", "MADISON/WI/53703", TaxRule::Ask},
      {"N", "6", "CHICAGO/IL/60601", TaxRule::None},
      {"N", "", "CHICAGO/IL/60601", TaxRule::None},
      {"N", "", "NOWHERE/N/00000", TaxRule::Ask},  // a caller who types N as the state
      {"N", "6", "NOWHERE/N/00000", TaxRule::Fixed},
      {"IL", "", "IL//", TaxRule::None},  // the city alone does not match
  };
  for (const Case& c : cases)
    EXPECT_EQ(TaxRuleFor(c.taxState, c.taxPercent, c.cityStateZip), c.rule)
        << c.taxState << "," << c.taxPercent << " " << c.cityStateZip;
}

TEST_F(OrderFormTest, FillInSettlesTheSalesTax) {
  struct Case {
    const char* taxState;
    const char* taxPercent;
    const char* callerState;
    const char* typedTax;  // nullptr: no question expected
    float rate;
  };
  // The rate is the percentage divided by 100. In the last row the x is dropped, so 12.5x0 reads
  // as 12.50 and gives 0.125. An empty answer gives 0, and "il" matches because the state is
  // stored in capitals.
  const Case cases[] = {
      {"IL", "", "IL", "6.25", 0.0625f},
      {"IL", "", "WI", nullptr, 0},
      {"Y", "5", "WI", nullptr, 0.05f},
      {"N", "6", "IL", nullptr, 0},
      {"Y", "", "WI", "", 0},
      {"IL", "7.25", "il", nullptr, 0.0725f},
      {"IL", "", "IL", "12.5x0", 0.125f},  // only digits and a point can be typed
  };
  for (const Case& c : cases) {
    Boot();
    shopSettings.taxState = c.taxState;
    shopSettings.taxPercent = c.taxPercent;
    // A leftover rate makes sure that the cases without tax really set it to 0 instead of leaving
    // it alone.
    shopSettings.taxRate = 0.5f;  // from an earlier visit
    Type(std::string("Jane\rStreet\r\rTown\r") + c.callerState + "\r12345\r");
    // Typed just when the question is expected, since otherwise these keys would go to "Everything
    // Correct?".
    if (c.typedTax) Type(std::string(c.typedTax) + "\r");
    Type("y");
    FillNameAddress();
    EXPECT_TRUE(AllTyped()) << c.taxState << "," << c.taxPercent << " " << c.callerState;
    EXPECT_EQ(shopSettings.taxRate, c.rate)
        << c.taxState << "," << c.taxPercent << " " << c.callerState;
    // Checks both ways: the question appears when an answer is due and stays away when the rule is
    // already settled.
    EXPECT_EQ(Contains(Sent(), "Enter Sales Tax (EX 7.25): "), c.typedTax != nullptr);
  }
}

}  // namespace
