// What the store check calls sound comes back from -export and -import as
// it was: the same packed bytes, every price the same 4-byte value, written
// in its shortest decimal without an exponent.
#include <bit>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <set>
#include <sstream>

#include "editor/editor_state.h"
#include "editor/sort_pack.h"
#include "editor/store_export.h"
#include "editor/store_import.h"
#include "editor/sysop_tools.h"
#include "editor_test_support.h"
#include "store/product_rules.h"
#include "store/store_check.h"
#include "text/number_text.h"

using namespace editor;

namespace {

uint32_t Bits(float value) {
  return std::bit_cast<uint32_t>(value);
}

// Prices where decimal and binary part awkwardly: every float within some
// steps of the prices that once came out with an exponent or rounded, the
// bottom of the binade below .001, the ends of the field's range, and a
// sample of everything between.
std::vector<float> AwkwardPrices() {
  std::vector<float> prices = {0, std::numeric_limits<float>::denorm_min(),
                               std::numeric_limits<float>::min(), kHighestPrice};
  auto around = [&](float centre, int steps) {
    uint32_t bits = Bits(centre);
    for (int64_t step = -steps; step <= steps; ++step)
      prices.push_back(std::bit_cast<float>(static_cast<uint32_t>(bits + step)));
  };
  for (float centre : {.0009851f, 1.0000001f, .001f, std::ldexp(1.0f, -10), .01f, .1f, 9.99f,
                       1234.5f, 99999.99f, 262144.0f})
    around(centre, 3000);
  for (uint32_t bits = Bits(kHighestPrice) - 5000; bits < Bits(kHighestPrice); ++bits)
    prices.push_back(std::bit_cast<float>(bits));
  std::mt19937 random(18);
  std::uniform_int_distribution<uint32_t> anyBits(0, Bits(kHighestPrice));
  for (int i = 0; i < 300000; ++i) prices.push_back(std::bit_cast<float>(anyBits(random)));
  return prices;
}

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

class StoreRoundTrip : public EditorTest {
 protected:
  // A text of `width` bytes from every byte a store's text may hold: quotes,
  // commas, leading blanks, the PC's own characters; sometimes all blanks.
  std::string Text(size_t width) {
    if (random() % 8 == 0) return std::string(width, ' ');
    std::string text(random() % 4 == 0 ? 1 + random() % 3 : 0, ' ');
    const size_t length = random() % 3 == 0 ? width : 1 + random() % width;
    while (text.size() < length) {
      char c = static_cast<char>(32 + random() % 224);
      if (IsTextByte(c)) text += c;
    }
    return text.substr(0, width);
  }
  // A sound store in no particular order: live and deleted products, lines
  // left behind by earlier saves, 0 line numbers between named ones.
  FixtureStore SoundStore(const std::vector<float>& prices) {
    FixtureStore store;
    std::set<std::string> references = {kDeletedReferenceId};
    const int products = 1 + random() % 30;
    for (int p = 0; p < products; ++p) {
      std::string reference;
      do {
        reference = DataLine(Text(kReferenceIdLength)).substr(0, kReferenceIdLength);
      } while (!references.insert(reference).second);
      StoreIndexRecord record =
          Product(reference, Text(kShortDescriptionLength), prices[random() % prices.size()]);
      for (int k = 0; k < kDescriptionLines; ++k) {
        if (random() % 5 == 0) store.lines.push_back(Text(kDataRecordLength));  // dead space
        if (random() % 3 == 0) continue;
        store.lines.push_back(Text(kDataRecordLength));
        record.lineNumbers[k] = static_cast<int16_t>(store.lines.size());
      }
      if (random() % 6 == 0) MarkDeleted(record);
      store.products.push_back(record);
    }
    return store;
  }
  void Pack(const std::string& name) {
    Boot();
    OpenInEditor(name);
    SortAndPackStore(editorState.currentProduct);
    editor::ResetState();  // the editor left, and the store with it
  }
  std::string Bytes(const std::string& name) {
    return ReadFile(name + ".IDX") + "|" + ReadFile(name + ".DAT");
  }
  std::mt19937 random{4};
};

TEST_F(StoreRoundTrip, ASoundStoreComesBackByteForByteOncePacked) {
  std::vector<float> prices = AwkwardPrices();
  prices.resize(60000);
  for (int round = 0; round < 40; ++round) {
    const FixtureStore store = SoundStore(prices);
    WriteStore("SHOP", store);
    std::ostringstream out, err;
    ASSERT_EQ(RunSysopTool({"-check", "shop"}, out, err), 0) << out.str();
    ASSERT_EQ(RunSysopTool({"-export", "shop", "shop.csv"}, out, err), 0) << err.str();
    ASSERT_EQ(RunSysopTool({"-import", "copy", "shop.csv"}, out, err), 0) << err.str();
    ASSERT_EQ(ExportStore("COPY"), ReadFile("shop.csv")) << "round " << round;
    Pack("SHOP");
    Pack("COPY");
    ASSERT_EQ(Bytes("COPY"), Bytes("SHOP")) << "round " << round << "\n" << ReadFile("shop.csv");
    // And a sound store takes more products.
    ASSERT_EQ(RunSysopTool({"-import", "-append", "copy", "shop.csv"}, out, err), 0) << err.str();
  }
}

}  // namespace
