// Money: the price format, the sales-tax rule and the order totals.
#include "shop/money.h"

#include <gtest/gtest.h>

#include <limits>

using namespace shop;

namespace {

// Pins down how prices are printed, how sales tax is worked out and how an order is added up.
// SalesTax and ComputeTotals return floats that may still hold fractions of a cent; FormatPrice
// cuts these off when the amount is printed. Most checks therefore compare printed text, and the
// exact comparisons use values or expressions that give the same float.
struct PriceCase {
  float amount;
  const char* text;
};

TEST(FormatPrice, CutsToCentsAndRightJustifiesInEight) {
  // The width wins over the cents: 123456.7 is written as 123456.70, nine characters, and loses
  // the last one. A negative amount below one also gives up its leading zero.
  const PriceCase cases[] = {
      {5, "    5.00"},
      {12.5f, "   12.50"},
      {0.5f, "    0.50"},
      {19.999f, "   19.99"},  // cut, not rounded
      {0, "    0.00"},
      {31999.99f, "31999.99"},
      {0.05f, "    0.05"},
      {0.005f, "    0.00"},
      {0.999f, "    0.99"},
      {100, "  100.00"},
      {1.1f, "    1.10"},
      {7.25f, "    7.25"},
      {0.735f, "    0.73"},
      {99999.99f, "99999.99"},
      {123456.7f, "123456.7"},  // longer texts keep their first 8
                                // characters
      {300001, "300001.0"},     // the editor's largest price
      {1e-7f, "    0.00"},      // tiny amounts are written out, never as an exponent
      {12345678, "12345680"},   // 7 significant digits
      {-5, "   -5.00"},
      {-0.5f, "    -.50"},
  };
  for (const PriceCase& c : cases) EXPECT_EQ(FormatPrice(c.amount), c.text) << c.amount;
}

TEST(FormatPrice, OddValuesGiveEightCharacters) {
  // What the text says is left open for these; the width matters, because a longer or shorter one
  // would shift the columns after it.
  const float odd[] = {std::numeric_limits<float>::quiet_NaN(),
                       std::numeric_limits<float>::infinity(), 3.4e38f, -3.4e38f};
  for (float amount : odd) EXPECT_EQ(FormatPrice(amount).size(), 8u) << amount;
}

struct TaxCase {
  float subTotal, taxRate;
  bool hasEntries;
  const char* tax;  // as printed
};

TEST(SalesTax, RoundsFractionsOfACentUpAndWaivesOneCent) {
  // A cent is added when the product has a fraction of a cent, and printing then cuts the rest: 10
  // at 0.0725 gives 0.725, then 0.735, printed 0.73. The waiver looks at the amount and not at the
  // printed cents, so 0.015 still prints as 0.01.
  const TaxCase cases[] = {
      {100, 0.0725f, true, "    7.25"},
      {10, 0.0725f, true, "    0.73"},  // 0.725 becomes 0.735
      {100, 0.07f, true, "    7.00"},
      {1, 0.01f, true, "    0.00"},     // exactly one cent is waived
      {0.5f, 0.01f, true, "    0.01"},  // 0.005 becomes 0.015
      {0, 0.0725f, false, "    0.00"},
      {3.33f, 0.0625f, true, "    0.21"},  // 0.208125 becomes 0.218125
  };
  for (const TaxCase& c : cases)
    EXPECT_EQ(FormatPrice(SalesTax(c.subTotal, c.taxRate, c.hasEntries)), c.tax)
        << c.subTotal << " at " << c.taxRate;
}

TEST(SalesTax, ExactValues) {
  EXPECT_EQ(SalesTax(100, 0.0725f, true), 7.25f);
  EXPECT_EQ(SalesTax(10, 0.0725f, true), 10 * 0.0725f + 0.01f);
  // 0.07f lies slightly above 0.07, but the float product rounds back to exactly 7. In double the
  // excess would remain and could pass for a fraction of a cent.
  EXPECT_EQ(SalesTax(100, 0.07f, true), 7.0f);
  EXPECT_EQ(SalesTax(1, 0.01f, true), 0.0f);
  // Without entries the fraction is not rounded up.
  EXPECT_EQ(SalesTax(10, 0.0725f, false), 10 * 0.0725f);
}

TEST(ComputeTotals, AddsShippingToUnroundedAmounts) {
  const float one[] = {10};
  OrderTotals totals = ComputeTotals(one, 1, 0, 4.5f);
  EXPECT_EQ(FormatPrice(totals.subTotal), "   10.00");
  EXPECT_EQ(FormatPrice(totals.tax), "    0.00");
  EXPECT_EQ(FormatPrice(totals.total), "   14.50");

  const float two[] = {19.99f, 5.01f};
  totals = ComputeTotals(two, 2, 0.0725f, 2);
  EXPECT_EQ(totals.subTotal, 19.99f + 5.01f);
  // Summed in this order because float addition in another order can differ in the last bit.
  EXPECT_EQ(totals.total, totals.subTotal + totals.tax + 2);
  EXPECT_EQ(FormatPrice(totals.subTotal), "   25.00");
  EXPECT_EQ(FormatPrice(totals.tax), "    1.82");  // 1.8125 becomes 1.8225
  EXPECT_EQ(FormatPrice(totals.total), "   28.82");

  // With a count of zero the price pointer may be null. Shipping is charged even on an empty
  // order.
  totals = ComputeTotals(nullptr, 0, 0.0725f, 3);
  EXPECT_EQ(totals.subTotal, 0);
  EXPECT_EQ(totals.tax, 0);
  EXPECT_EQ(totals.total, 3);
}

}  // namespace
