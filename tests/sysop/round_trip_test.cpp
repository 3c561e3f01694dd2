// Stores through -export and -import and back, seen by the other programs.
// A demo store exported, imported into a new store and exported again: the
// two CSV texts are the same, and a caller browsing the new store sees the
// very screens of the original, every list page and every product. What
// the store check calls sound comes back as it was: once the editor has
// sorted and packed both, the same bytes, every price the same 4-byte value.
#include <filesystem>
#include <random>
#include <set>
#include <sstream>

#include "catalogue/store_export.h"
#include "catalogue/store_import.h"
#include "catalogue/sysop_tools.h"
#include "editor/editor_state.h"
#include "editor/sort_pack.h"
#include "editor/store_selection.h"
#include "shop/store_browsing.h"
#include "store/product_rules.h"
#include "tests/catalogue/awkward_prices.h"
#include "tests/shop/shop_test_session.h"
#include "tests/store_folder.h"

using namespace shop;
using namespace store;

namespace {

namespace fs = std::filesystem;
using shoptest::ShopTest;

class StoreRoundTrip : public ShopTest {
 protected:
  // What the caller receives who views every product of every page, one
  // after the other, and leaves after the last page.
  std::string BrowseEverything(const fs::path& directory, const std::string& store) {
    fs::current_path(directory);
    Boot();
    long shown = LiveProducts(store);
    std::string keys;
    for (long first = 1; first <= shown; first += kPageSlots) {
      for (long slot = 1; slot <= std::min<long>(kPageSlots, shown - first + 1); ++slot)
        keys += std::to_string(slot) + "\rx";
      keys += "N\r";
    }
    Type(keys + "Q\r");
    shopSettings.storeName = store;
    BrowseStore();
    EXPECT_TRUE(AllTyped()) << store;
    shop::ResetState();
    fs::current_path(dir_);
    return Sent();
  }
  static long LiveProducts(const std::string& store) {
    StoreFiles files;
    StoreOpen(store, files);
    long live = 0;
    for (long n = 1; n <= StoreProductCount(files); ++n)
      live += !IsDeletedProduct(StoreReadProduct(files, n));
    StoreClose(files);
    return live;
  }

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
    const int products = 1 + static_cast<int>(random() % 30);
    for (int p = 0; p < products; ++p) {
      std::string reference;
      do {
        reference = DataLine(Text(kReferenceIdLength)).substr(0, kReferenceIdLength);
      } while (!references.insert(reference).second);
      StoreIndexRecord record =
          ::Product(reference, Text(kShortDescriptionLength), prices[random() % prices.size()]);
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
  // The store sorted and packed in the editor, on a machine of its own.
  void Pack(const std::string& name) {
    Boot();
    editor::ResetState();
    editor::editorState.currentStore = name;
    editor::editorState.currentProduct = 1;
    editor::OpenStore();
    ASSERT_EQ(editor::editorState.currentStore, name);
    editor::SortAndPackStore(editor::editorState.currentProduct);
    editor::ResetState();  // the editor left, and the store with it
  }
  static std::string Bytes(const std::string& name) {
    return testsupport::ReadFile(name + ".IDX") + "|" + testsupport::ReadFile(name + ".DAT");
  }
  std::mt19937 random{4};
};

TEST_F(StoreRoundTrip, ExportImportExportGivesTheSameFileAndTheSameScreens) {
  const fs::path original = dir_ / "original", imported = dir_ / "imported";
  fs::create_directories(original);
  fs::create_directories(imported);
  for (const char* store : {"LANTERNS", "BOOKS", "TEAS"}) {
    for (const char* extension : {".IDX", ".DAT"})
      fs::copy_file(fs::path(SHOPWICK_SOURCE_DIR) / "demo" / (std::string(store) + extension),
                    original / (std::string(store) + extension));
    fs::current_path(original);
    const std::string csv = catalogue::ExportStore(store);
    fs::current_path(imported);
    catalogue::ImportReport report = catalogue::ImportStore(store, csv, {});
    ASSERT_TRUE(report.written) << store << ": " << report.failure;
    EXPECT_EQ(catalogue::ExportStore(store), csv) << store;
    fs::current_path(dir_);

    const std::string before = BrowseEverything(original, store);
    const std::string after = BrowseEverything(imported, store);
    EXPECT_GT(std::count(before.begin(), before.end(), '\f'), 10) << store;
    EXPECT_EQ(after, before) << store;
  }
}

TEST_F(StoreRoundTrip, ASoundStoreComesBackByteForByteOncePacked) {
  std::vector<float> prices = pricetest::AwkwardPrices();
  prices.resize(60000);
  for (int round = 0; round < 40; ++round) {
    const FixtureStore store = SoundStore(prices);
    WriteStoreFiles(dir_, "SHOP", store);
    std::ostringstream out, err;
    ASSERT_EQ(catalogue::RunSysopTool({"-check", "shop"}, out, err), 0) << out.str();
    ASSERT_EQ(catalogue::RunSysopTool({"-export", "shop", "shop.csv"}, out, err), 0) << err.str();
    ASSERT_EQ(catalogue::RunSysopTool({"-import", "copy", "shop.csv"}, out, err), 0) << err.str();
    ASSERT_EQ(catalogue::ExportStore("COPY"), testsupport::ReadFile("shop.csv"))
        << "round " << round;
    Pack("SHOP");
    Pack("COPY");
    ASSERT_EQ(Bytes("COPY"), Bytes("SHOP")) << "round " << round << "\n"
                                            << testsupport::ReadFile("shop.csv");
    // And a sound store takes more products.
    ASSERT_EQ(catalogue::RunSysopTool({"-import", "-append", "copy", "shop.csv"}, out, err), 0)
        << err.str();
  }
}

}  // namespace
