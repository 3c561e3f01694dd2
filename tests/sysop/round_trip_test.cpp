// A demo store exported, imported into a new store and exported again: the
// two CSV texts are the same, and a caller browsing the new store sees the
// very screens of the original, every list page and every product.
#include <filesystem>

#include "editor/store_export.h"
#include "editor/store_import.h"
#include "shop/store_browsing.h"
#include "tests/shop/shop_test_session.h"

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
    const std::string csv = editor::ExportStore(store);
    fs::current_path(imported);
    editor::ImportReport report = editor::ImportStore(store, csv, {});
    ASSERT_TRUE(report.written) << store << ": " << report.failure;
    EXPECT_EQ(editor::ExportStore(store), csv) << store;
    fs::current_path(dir_);

    const std::string before = BrowseEverything(original, store);
    const std::string after = BrowseEverything(imported, store);
    EXPECT_GT(std::count(before.begin(), before.end(), '\f'), 10) << store;
    EXPECT_EQ(after, before) << store;
  }
}

}  // namespace
