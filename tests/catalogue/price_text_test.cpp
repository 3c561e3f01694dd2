// Prices as an export writes them: every price in its shortest decimal
// without an exponent, read back as the same 4-byte value, and what the
// price field takes written so that it takes it back.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <random>
#include <string>

#include "catalogue/store_export.h"
#include "store/product_rules.h"
#include "tests/catalogue/awkward_prices.h"
#include "text/number_text.h"

using namespace catalogue;
using namespace store;

namespace {

using pricetest::AwkwardPrices;
using pricetest::Bits;

// A price text as the sysop might type it into the price field.
std::string TypedPrice(std::mt19937& random) {
  std::string text;
  const size_t length = 1 + random() % (kPriceDigits + 3);
  const size_t point = random() % (length + 2);  // past the end: no point
  for (size_t i = 0; i < length; ++i)
    text += i == point ? '.' : static_cast<char>('0' + random() % 10);
  return text;
}

// How many significant digits a decimal text has.
int SignificantDigits(const std::string& text) {
  std::string digits;
  for (char c : text)
    if (c >= '0' && c <= '9') digits += c;
  size_t first = digits.find_first_not_of('0');
  if (first == std::string::npos) return 1;
  size_t last = digits.find_last_not_of('0');
  return static_cast<int>(last - first + 1);
}

TEST(PriceText, EveryPriceIsItsShortestDecimalAndReadsBackAsTheSameValue) {
  int checked = 0;
  for (float price : AwkwardPrices()) {
    ASSERT_TRUE(PriceIsSound(price)) << price;
    const std::string text = ExportPriceText(price);
    ASSERT_EQ(text.find_first_not_of("0123456789."), std::string::npos) << text;
    std::optional<float> back = PriceValue(text, 0, kHighestPrice);
    ASSERT_TRUE(back) << text;
    ASSERT_EQ(Bits(*back), Bits(price)) << text << " reads back as another value";
    // No decimal with fewer digits is the same value (the two decimals of
    // the panel's look are kept where they are exact).
    const std::string shortest = ShortestPriceText(price);
    const int digits = SignificantDigits(shortest);
    if (digits > 1) {
      char fewer[64];
      std::snprintf(fewer, sizeof fewer, "%.*e", digits - 2, static_cast<double>(price));
      ASSERT_NE(Bits(std::strtof(fewer, nullptr)), Bits(price)) << shortest << " vs " << fewer;
    }
    ASSERT_TRUE(text == shortest || SignificantDigits(text) <= digits) << text;
    // What an export wrote before (the two decimals where they read back,
    // else the general number format) stays byte for byte where it read
    // back as the same value.
    std::string two;
    for (char c : PriceText(price, kPriceDigits))
      if (c != ' ' && c != ',') two += c;
    std::optional<float> twoBack = PriceFieldValue(two, 0, kHighestPrice, kPriceDigits);
    const std::string before =
        twoBack && Bits(*twoBack) == Bits(price) ? two : text::NumberTextTrimmed(price);
    std::optional<float> beforeBack = PriceValue(before, 0, kHighestPrice);
    if (beforeBack && Bits(*beforeBack) == Bits(price)) {
      ASSERT_EQ(text, before);
    }
    ++checked;
  }
  EXPECT_GT(checked, 300000);
}

TEST(PriceText, APriceTheFieldTakesIsWrittenSoThatTheFieldTakesItBack) {
  std::mt19937 random(11);
  for (int i = 0; i < 200000; ++i) {
    const std::string typed = TypedPrice(random);
    std::optional<float> price = PriceFieldValue(typed, 0, kHighestPrice, kPriceDigits);
    if (!price) continue;
    const std::string text = ExportPriceText(*price);
    std::optional<float> back = PriceFieldValue(text, 0, kHighestPrice, kPriceDigits);
    ASSERT_TRUE(back) << typed << " was written " << text;
    ASSERT_EQ(Bits(*back), Bits(*price)) << typed << " was written " << text;
  }
  // The panel's two decimals where they are exact, as before; the rest
  // exact and without an exponent.
  const struct {
    float price;
    const char* text;
  } cases[] = {{1234.5f, "1234.50"},
               {.5f, ".50"},
               {0, ".00"},
               {6.8f, "6.80"},
               {300001, "300001"},
               {123456.5f, "123456.5"},
               {1.999f, "1.999"},
               {.0009851f, ".0009851"},
               {1.0000001f, "1.0000001"},
               {1e-7f, ".0000001"}};
  for (const auto& c : cases) EXPECT_EQ(ExportPriceText(c.price), c.text) << c.text;
}

}  // namespace
