// The store check: a sound store, the damaged lengths the editor and the
// door refuse, missing files, lines outside the data file or shared by two
// products, and what a sort and pack would reclaim; nothing is changed.
#include "store/store_check.h"

#include <filesystem>
#include <sstream>

#include "catalogue/sysop_tools.h"
#include "tests/store_folder.h"

namespace {

// Stores written into the test folder are checked by running the sysop's "-check" command, and the
// tests compare its text and exit code: 0 for a sound store, 1 for a damaged or missing one. Check
// wraps each run, noting the two store files beforehand and comparing them and the folder's
// contents afterwards. A test therefore sets up its files first, calls Check with the code it
// expects, and then looks for findings in the text it returns.
class StoreCheck : public StoreFolderTest {
 protected:
  // The check's text, its exit code through the command line, and the
  // files unchanged afterwards.
  std::string Check(int expectedCode) {
    const std::string index = ReadFile("SHOP.IDX"), data = ReadFile("SHOP.DAT");
    // Presence is noted apart from the bytes, so that a file the check created empty would show.
    const bool indexThere = FileThere("SHOP.IDX"), dataThere = FileThere("SHOP.DAT");
    std::ostringstream out, err;
    EXPECT_EQ(catalogue::RunSysopTool({"-check", "shop"}, out, err), expectedCode) << out.str();
    EXPECT_EQ(err.str(), "");
    EXPECT_EQ(FileThere("SHOP.IDX"), indexThere) << "nothing created";
    EXPECT_EQ(FileThere("SHOP.DAT"), dataThere) << "nothing created";
    EXPECT_EQ(ReadFile("SHOP.IDX"), index);
    EXPECT_EQ(ReadFile("SHOP.DAT"), data);
    // Counting the folder's entries also catches a lock file or commit record left by the check.
    // The two bools add up to 0, 1 or 2, so a test that calls Check must put no other file in the
    // folder.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(directory),
                            std::filesystem::directory_iterator()),
              indexThere + dataThere);
    return out.str();
  }
  static bool Has(const std::string& text, const std::string& piece) {
    return text.find(piece) != std::string::npos;
  }
};

TEST_F(StoreCheck, ASoundStore) {
  FixtureStore store;
  // Line numbers count data records from 1, and 0 is a slot without a line: the gap in {1, 0, 2}
  // is no finding.
  store.products = {Product("A1", "Lamp", 1, {1, 0, 2}), Product("B1", "Rug", 2, {3})};
  store.lines = {"one", "two", "three"};
  WriteStore("SHOP", store);
  EXPECT_EQ(Check(0),
            "store SHOP: 2 index records (2 products), 3 data records\n"
            "the store is sound\n");
}

TEST_F(StoreCheck, LengthsThatAreNotWholeRecords) {
  struct Case {
    size_t indexBytes, dataBytes;
    const char* finding;
  };
  // The first two cases are one record and a byte: 82 + 1 and 72 + 1. In the third the data file
  // is whole (2 x 72 = 144), so the index alone is at fault; in the last the empty index is whole.
  const Case cases[] = {
      {83, 0,
       "SHOP.IDX: 83 bytes is not a whole number of 82-byte records (1 record and 1 byte over)"},
      {82, 73,
       "SHOP.DAT: 73 bytes is not a whole number of 72-byte records (1 record and 1 byte over)"},
      {100, 144, "SHOP.IDX: 100 bytes"},
      {0, 1, "SHOP.DAT: 1 bytes"},
  };
  for (const Case& c : cases) {
    WriteFile("SHOP.IDX", std::string(c.indexBytes, '\0'));
    WriteFile("SHOP.DAT", std::string(c.dataBytes, 'd'));
    std::string text = Check(1);
    EXPECT_TRUE(Has(text, c.finding)) << text;
    EXPECT_TRUE(Has(text, "the store is damaged\n")) << text;
  }
}

TEST_F(StoreCheck, MissingFiles) {
  std::string text = Check(1);
  EXPECT_TRUE(Has(text, "no store SHOP: neither SHOP.IDX nor SHOP.DAT exists")) << text;
  // One record's length of blanks, so that the index's length is sound and the missing data file
  // is what gets reported.
  WriteFile("SHOP.IDX", std::string(82, ' '));
  text = Check(1);
  EXPECT_TRUE(Has(text, "SHOP.DAT is missing; the door does not open the store")) << text;
}

TEST_F(StoreCheck, LinesSharedOrOutsideTheDataFile) {
  FixtureStore store;
  store.products = {Product("A1", "Lamp", 1, {1, 2}), Product("B1", "Rug", 2, {2, 9}),
                    Product("C1", "Mat", 3, {3, 3, -4}), Product("D1", "Cup", 4, {1})};
  store.lines = {"one", "two", "three"};
  WriteStore("SHOP", store);
  std::string text = Check(1);
  for (const char* finding : {
           "product 2 (B1): line 2 names data record 9, outside the data file's 3 lines\n",
           "product 3 (C1): line 3 names data record -4, outside the data file's 3 lines\n",
           "data record 1 is shared by product 1 (A1) and product 4 (D1)\n",
           "data record 2 is shared by product 1 (A1) and product 2 (B1)\n",
           "data record 3 is named 2 times by product 3 (C1)\n",
       })
    EXPECT_TRUE(Has(text, finding)) << finding << text;
}

TEST_F(StoreCheck, DeletedRecordsProductsWithoutLinesAndWhatAPackReclaims) {
  FixtureStore store;
  StoreIndexRecord gone = Product("X1", "Gone", 5, {2});
  MarkDeleted(gone);
  // Line 2 is the deleted product's; lines 4 and 5 are left by earlier saves.
  store.products = {Product("A1", "Lamp", 1, {1}), gone, Product("B1", "Bare", 2),
                    Product("C1", "Mat", 3, {3})};
  store.lines = {"one", "two", "three", "old", "older"};
  WriteStore("SHOP", store);
  std::string text = Check(0);
  // Data record 2 belongs to the deleted product and 4 and 5 to none, so 3 x 72 = 216 bytes can
  // go, with one index record of 82. The deleted record keeps its place in the numbering, which
  // makes "Bare" product 3. None of this is damage, so the exit code stays 0.
  EXPECT_EQ(text,
            "store SHOP: 4 index records (3 products), 5 data records\n"
            "1 product has no description lines: 3\n"
            "1 record is marked deleted: 2\n"
            "a sort and pack would reclaim 1 index record (82 bytes) and 3 data records (216 "
            "bytes)\n"
            "the store is sound\n");
  // Two empty files are whole numbers of records, so the exit code is 0 although the text says the
  // door does not open such a store.
  WriteFile("SHOP.IDX", "");
  WriteFile("SHOP.DAT", "");
  EXPECT_TRUE(Has(Check(0), "the store has no products; the door does not open it"));
  // One of everything, for the singular forms in the first line.
  WriteStore("SHOP", {{Product("A1", "Lamp", 1, {1})}, {"one"}});
  EXPECT_TRUE(Has(Check(0), "store SHOP: 1 index record (1 product), 1 data record\n"));
}

}  // namespace
