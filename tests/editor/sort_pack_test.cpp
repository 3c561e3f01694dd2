// Sort and pack: the key order, the rebuilt index and data files, and a
// store that stays whole when a file service fails at any step.
#include "editor/sort_pack.h"

#include <algorithm>
#include <random>
#include <set>

#include "editor/editor_screen.h"
#include "editor/editor_state.h"
#include "editor/product_editing.h"
#include "editor/screen_text.h"
#include "editor/store_selection.h"
#include "editor_test_support.h"
#include "pc/dos.h"
#include "pc/dos_files.h"
#include "pc/file_locks.h"
#include "tests/store_replace_support.h"

using namespace editor;

namespace {

// Builds small stores on disk, opens them in the editor, sorts and packs them, and reads the files
// back to compare products, line numbers and lines. The SortKeys tests work on tables in memory,
// while the others go through this fixture and the shared editorState. Because that state outlives
// a sort, tests that run several rounds boot or reset the editor between them. Two tests stop the
// replacement at one file step after another and compare the reopened store with its old and its
// sorted bytes.
class SortPack : public EditorTest {
 protected:
  void Open(const FixtureStore& store) {
    WriteStore("SHOP", store);
    OpenInEditor("SHOP");
  }
  FixtureStore Stored() {
    // The editor's files are closed before the store is read back, so a test calls this once it
    // has finished with the open store.
    StoreClose(editorState.files);
    return ReadStore("SHOP");
  }
  // The store alone in the folder: nothing a stopped replace left.
  void PutAlone(const FixtureStore& store) {
    // Every entry in the test's folder goes, not just the store's own two files, so a round that
    // was stopped halfway can't affect the next one.
    for (const std::filesystem::directory_entry& entry :
         std::filesystem::directory_iterator(directory))
      std::filesystem::remove(entry.path());
    WriteStore("SHOP", store);
  }
  // The store's bytes after a sort and pack of `store`.
  std::string SortedBytes(const FixtureStore& store) {
    PutAlone(store);
    OpenInEditor("SHOP");
    SortAndPackStore(editorState.currentProduct);
    // The editor lets go of the store here, before the helper opens it again to read the bytes.
    editor::ResetState();
    return replacetest::StoreBytesAfterOpen("SHOP");
  }
};

// Record numbers start at 1, so entry n was made from keys[n - 1]. The tests use this to check
// that a number still belongs to its key after sorting.
std::vector<SortKey> Table(const std::vector<std::string>& keys) {
  std::vector<SortKey> table;
  for (size_t i = 0; i < keys.size(); ++i)
    table.push_back(MakeSortKey(keys[i], static_cast<int32_t>(i + 1)));
  return table;
}

TEST(SortKeys, OrdersByteStringsAndMovesRecordNumbersAlong) {
  const std::vector<std::string> keys = {"ab    ", "AB    ", "A1    ", "A     ",
                                         "******", "a00001", "B00001", "\xE0     ",
                                         "",       "0     ", "A     "};
  std::vector<SortKey> table = Table(keys);
  SortKeys(table, table.size());
  // Bytes compare as unsigned values: the empty key comes first, then '*', digits, capitals, small
  // letters and last 0xE0, which a signed comparison would put in front. The blank in "A     "
  // sorts before the 1 in "A1    ".
  const std::vector<std::string> expected = {"",       "******", "0     ",   "A     ",
                                             "A     ", "A1    ", "AB    ",   "B00001",
                                             "a00001", "ab    ", "\xE0     "};
  ASSERT_EQ(table.size(), expected.size());
  for (size_t i = 0; i < table.size(); ++i) {
    EXPECT_EQ(SortKeyText(table[i]), expected[i]) << i;
    EXPECT_EQ(keys[static_cast<size_t>(table[i].recordNumber - 1)], SortKeyText(table[i]))
        << "the number moves with its key";
  }
}

TEST(SortKeys, SortsTablesOfEverySize) {
  // The fixed seed gives the same keys on every run, so a failing size can be repeated.
  std::mt19937 random(7);
  const std::string alphabet = "AB09ab *\xE0";
  const size_t sizes[] = {1, 2, 3, 4, 5, 6, 7, 10, 11, 33, 100, 1000, 4097, 32768};
  for (size_t m : sizes) {
    std::vector<std::string> keys;
    for (size_t i = 0; i < m; ++i) {
      std::string key(6, ' ');
      for (char& c : key) c = alphabet[random() % alphabet.size()];
      // Lengths run from 0 to 6, so the larger tables hold many equal and empty keys as well as
      // keys that are prefixes of others.
      keys.push_back(key.substr(0, random() % 7));
    }
    std::vector<SortKey> table = Table(keys);
    SortKeys(table, m);
    std::vector<std::string> expected = keys;
    // std::string also compares its characters as unsigned bytes, so this order is a fair
    // reference for keys with 0xE0 in them.
    std::sort(expected.begin(), expected.end());
    // Counts how often each record number turns up. Slot 0 stays unused because numbers start at
    // 1, and m slots that each hold 1 mean no entry was lost or doubled.
    std::vector<int> seen(m + 1, 0);
    for (size_t i = 0; i < m; ++i) {
      ASSERT_EQ(SortKeyText(table[i]), expected[i]) << "m " << m << " entry " << i;
      const auto number = static_cast<size_t>(table[i].recordNumber);
      ASSERT_EQ(keys[number - 1], SortKeyText(table[i]));
      ++seen[number];
    }
    EXPECT_EQ(std::count(seen.begin() + 1, seen.end(), 1), static_cast<std::ptrdiff_t>(m))
        << "every entry once";
  }
}

TEST(SortKeys, LeavesTheTableAloneBelowTwoEntries) {
  std::vector<SortKey> table = Table({"Z"});
  SortKeys(table, 1);
  EXPECT_EQ(SortKeyText(table[0]), "Z");
  // The count passed in, not the table's size, says how much to sort: here it is 0 while the table
  // still holds one entry.
  SortKeys(table, 0);
  EXPECT_EQ(table[0].recordNumber, 1);
}

// Products in no order, one deleted, lines scattered with dead records.
FixtureStore Scattered() {
  FixtureStore store;
  store.products = {
      Product("B00001", "Bee", 2, {3}),
      Product("******", "<Deleted>", 99, {1, 6}),
      Product("A00001", "Ay", 1.5f, {5, 9, 0, 2}),
      Product("a00001", "small ay", 4, {0, 0, 0, 0, 0, 0, 7}),
      Product("ab", "small ab", 6),
      Product("AB", "big ab", 5, {8, 10}),
  };
  store.products[4].reserved1[0] = 0x12;
  store.products[4].reserved2[1] = 0x34;
  // Record n holds "dn". Live products name seven of the ten: d1 and d6 belong to the deleted
  // product alone and d4 to none, so a pack drops those three.
  for (int n = 1; n <= 10; ++n) store.lines.push_back("d" + std::to_string(n));
  return store;
}

TEST_F(SortPack, OrdersByReferenceIdDropsDeletedAndPacksLines) {
  Open(Scattered());
  // Starting away from the first product lets the check for 1 below show that the sort moved the
  // position.
  editorState.currentProduct = 4;
  SortAndPackStore(editorState.currentProduct);
  EXPECT_EQ(editorState.totalProducts, 5);
  EXPECT_EQ(editorState.currentProduct, 1);
  FixtureStore after = Stored();
  // Lines are renumbered in the order the sorted products name them. A00001 had {5, 9, 0, 2} and
  // gets {1, 2, 0, 3}: a 0 keeps its place and uses up no number. AB goes on with 4 and 5, B00001
  // with 6 and a00001 with 7, still in its last slot.
  struct {
    std::string id, shortDescription;
    float price;
    std::vector<int16_t> numbers;
  } expected[] = {
      {"A00001", "Ay", 1.5f, {1, 2, 0, 3, 0, 0, 0}},
      {"AB    ", "big ab", 5, {4, 5, 0, 0, 0, 0, 0}},
      {"B00001", "Bee", 2, {6, 0, 0, 0, 0, 0, 0}},
      {"a00001", "small ay", 4, {0, 0, 0, 0, 0, 0, 7}},
      {"ab    ", "small ab", 6, {0, 0, 0, 0, 0, 0, 0}},
  };
  ASSERT_EQ(after.products.size(), 5u);
  for (size_t i = 0; i < 5; ++i) {
    EXPECT_EQ(after.products[i].referenceId, expected[i].id);
    EXPECT_EQ(after.products[i].shortDescription, Padded(expected[i].shortDescription, 54));
    EXPECT_EQ(after.products[i].price, expected[i].price);
    for (size_t k = 0; k < 7; ++k)
      EXPECT_EQ(after.products[i].lineNumbers[k], expected[i].numbers[k]);
  }
  EXPECT_EQ(after.products[4].reserved1[0], 0x12) << "the unused fields travel with the record";
  EXPECT_EQ(after.products[4].reserved2[1], 0x34);
  const std::vector<std::string> lines = {"d5", "d9", "d2", "d8", "d10", "d3", "d7"};
  ASSERT_EQ(after.lines.size(), lines.size());
  for (size_t n = 0; n < lines.size(); ++n) EXPECT_EQ(after.lines[n], Padded(lines[n], 72));
  EXPECT_EQ(replacetest::ReplaceFilesLeft("SHOP"), std::vector<std::string>{});
}

TEST_F(SortPack, ProductSavedFourTimesKeepsOneCopyOfItsLines) {
  FixtureStore store;
  store.products = {Product("P1", "Pot", 3, {1, 2}), Product("P0", "Pan", 2, {3})};
  store.lines = {"v0 a", "v0 b", "pan"};
  Open(store);
  for (int edit = 1; edit <= 3; ++edit) {
    editorState.productBuffer = StoreReadProduct(editorState.files, 1);
    editorState.descriptionLines[0] = "v" + std::to_string(edit) + " a";
    editorState.descriptionLines[1] = "v" + std::to_string(edit) + " b";
    ASSERT_TRUE(SaveProductLines(2));
    // The record is written after its lines are saved, because the save puts the new line numbers
    // into productBuffer and the index must point at the newest copy.
    StoreWriteProduct(editorState.files, 1, editorState.productBuffer);
  }
  // Each save appends its two lines instead of overwriting the old ones: 3 + 3 * 2 = 9. The pack
  // then keeps "pan" and the two v3 lines.
  EXPECT_EQ(StoreLineCount(editorState.files), 9);
  SortAndPackStore(editorState.currentProduct);
  FixtureStore after = Stored();
  ASSERT_EQ(after.lines.size(), 3u);
  EXPECT_EQ(after.products[0].referenceId, "P0    ");
  EXPECT_EQ(after.lines[0], Padded("pan", 72));
  EXPECT_EQ(after.lines[1], Padded("v3 a", 72));
  EXPECT_EQ(after.lines[2], Padded("v3 b", 72));
  EXPECT_EQ(after.products[1].lineNumbers[0], 2);
  EXPECT_EQ(after.products[1].lineNumbers[1], 3);
}

TEST_F(SortPack, StoresThatEndEmpty) {
  FixtureStore allDeleted;
  allDeleted.products = {Product("******", "<Deleted>", 1, {1}),
                         Product("******", "<Deleted>", 2, {2})};
  allDeleted.lines = {"one", "two"};
  for (const FixtureStore& store : {FixtureStore{}, allDeleted}) {
    Boot();
    Open(store);
    // With no product left there is no first one to move to, so the position stays at 2 although
    // the total is 0. Code that uses it has to look at the total first.
    editorState.currentProduct = 2;
    SortAndPackStore(editorState.currentProduct);
    EXPECT_EQ(editorState.totalProducts, 0);
    EXPECT_EQ(editorState.currentProduct, 2) << "left as it was";
    EXPECT_EQ(ReadFile("SHOP.IDX"), "");
    EXPECT_EQ(ReadFile("SHOP.DAT"), "");
  }
}

TEST_F(SortPack, SortCommandAsksShowsProgressAndTheFirstProduct) {
  Boot("y");
  Open(Scattered());
  ShowStore();
  editorState.currentProduct = 3;
  SortStore(editorState.currentProduct);
  // One pause is the question, answered by the "y" given to Boot, and the other is the finished
  // progress display. Each keeps the screen as it stood at that moment.
  ASSERT_EQ(PausesSeen().size(), 2u);
  EXPECT_EQ(PausesSeen()[0].rows[4].substr(29, 44), "Products will be sorted by the Reference ID.");
  EXPECT_EQ(PausesSeen()[0].rows[6].substr(29, 38), "Would you like to Sort this Store? Yes");
  EXPECT_EQ(PausesSeen()[1].rows[4].substr(29, 44), "Sorting and re-building Index File.... Done!");
  EXPECT_EQ(PausesSeen()[1].rows[6].substr(29, 41), "Packing and Rebuilding Data File... Done!");
  EXPECT_EQ(PausesSeen()[1].seconds, 2.5);
  // The progress text has been wiped from the panel by the time the command returns.
  EXPECT_EQ(Cells(6, 28, 79), std::string(52, ' '));
  // The panel has moved from product 3 to the first in key order, with its lines d5 and d9 loaded
  // and the total down from 6 to 5.
  EXPECT_EQ(Cells(12, 71, 76), "A00001");
  EXPECT_EQ(Cells(3, 50, 51), " 5");
  EXPECT_EQ(Cells(16, 5, 6), "d5");
  EXPECT_EQ(editorState.descriptionLines[1], Padded("d9", 72));
}

TEST_F(SortPack, SortCommandAnsweredNoChangesNothing) {
  Boot("n");
  Open(Scattered());
  const std::string index = ReadFile("SHOP.IDX"), data = ReadFile("SHOP.DAT");
  SortStore(editorState.currentProduct);
  // Only the question paused, so the sort never got as far as its progress display.
  EXPECT_EQ(PausesSeen().size(), 1u);
  EXPECT_EQ(ReadFile("SHOP.IDX"), index);
  EXPECT_EQ(ReadFile("SHOP.DAT"), data);
}

TEST_F(SortPack, NoProductLeftShowsAnEmptyPanel) {
  FixtureStore allDeleted;
  allDeleted.products = {Product("******", "<Deleted>", 1, {1})};
  allDeleted.lines = {"gone"};
  Boot("y");
  Open(allDeleted);
  ShowStore();
  // The deleted product is on the panel before the sort, so the blanks checked below must come
  // from the sort clearing it.
  EXPECT_EQ(Cells(12, 71, 76), "******");
  SortStore(editorState.currentProduct);
  EXPECT_EQ(Cells(12, 22, 56), std::string(35, ' '));
  EXPECT_EQ(Cells(12, 70, 78), std::string(9, ' '));
  EXPECT_EQ(Cells(13, 22, 78), std::string(57, ' '));
  EXPECT_EQ(Cells(16, 5, 8), "    ");
  EXPECT_EQ(Cells(3, 50, 51), " 0");
}

TEST_F(SortPack, NewFilesLeftByAnEarlierStoppedRunAreNotTaken) {
  WriteFile(StoreNewIndexName("SHOP"), std::string(82 * 7 + 5, 'j'));
  WriteFile(StoreNewDataName("SHOP"), std::string(72 * 3, 'j'));
  Open(Scattered());
  // Opening the store is enough to clear the leftovers. The sort below then starts without them,
  // and its counts show that none of their bytes got in.
  EXPECT_EQ(replacetest::ReplaceFilesLeft("SHOP"), std::vector<std::string>{});
  SortAndPackStore(editorState.currentProduct);
  FixtureStore after = Stored();
  EXPECT_EQ(after.products.size(), 5u);
  EXPECT_EQ(after.lines.size(), 7u);
}

TEST_F(SortPack, LinesNamedTwiceOrBeyondTheFileAreCopiedOnce) {
  FixtureStore store;
  // A sorts first, so its {2, 1, 2} copies "two" as 1 and "one" as 2, then uses 1 again. B's 2 was
  // already copied for A and also becomes 1, while 40 lies past the two lines and gets a blank
  // record, 3.
  store.products = {Product("B", "b", 1, {2, 40}), Product("A", "a", 1, {2, 1, 2})};
  store.lines = {"one", "two"};
  Open(store);
  SortAndPackStore(editorState.currentProduct);
  FixtureStore after = Stored();
  ASSERT_EQ(after.lines.size(), 3u);
  EXPECT_EQ(after.lines[0], Padded("two", 72));
  EXPECT_EQ(after.lines[1], Padded("one", 72));
  EXPECT_EQ(after.lines[2], Padded("", 72)) << "a line beyond the data file reads as blanks";
  const int16_t a[] = {1, 2, 1}, b[] = {1, 3};
  for (int k = 0; k < 3; ++k) EXPECT_EQ(after.products[0].lineNumbers[k], a[k]);
  for (int k = 0; k < 2; ++k) EXPECT_EQ(after.products[1].lineNumbers[k], b[k]);
}

TEST_F(SortPack, FailureAtAnyStepLeavesTheOldStoreOrTheNew) {
  const FixtureStore original = Scattered();
  const std::string sorted = SortedBytes(original);
  for (const FileStepFault& fault : kEveryFileStepFault) {
    int failures = 0;
    bool failed = true;
    // Each round lets one more call of this kind through before the fault strikes. The loop ends
    // with the first sort that doesn't throw, so the number of steps need not be known here.
    for (int skip = 0; failed; ++skip) {
      Boot();
      PutAlone(original);
      // The bar keeps the two files apart, so bytes that moved from one to the other could not
      // compare as equal.
      const std::string before = ReadFile("SHOP.IDX") + "|" + ReadFile("SHOP.DAT");
      OpenInEditor("SHOP");
      // Set after the store is open, so the fault counts the sort's own file calls and not those
      // of opening.
      pc::InjectFileFault(fault.kind, fault.error, skip);
      failed = false;
      try {
        SortAndPackStore(editorState.currentProduct);
      } catch (const pc::DosError& error) {
        failed = true;
        EXPECT_EQ(error.code, fault.error);
      }
      // Faults must be off before the store is read back, or one still waiting would strike the
      // check instead of the sort.
      pc::ClearFileFaults();
      // Taken before ResetState, which clears the total.
      const bool sortedNow = !failed && editorState.totalProducts == 5;
      editor::ResetState();
      failures += failed;
      const std::string opened = replacetest::StoreBytesAfterOpen("SHOP");
      // A sort that reports an error must have left the old store, and one that returns must have
      // left the sorted one. Either result in the wrong case is a failure.
      EXPECT_EQ(opened, failed ? before : sorted) << fault.name << " failing after " << skip;
      if (!failed) {
        EXPECT_TRUE(sortedNow) << "the editor shows the sorted store: " << fault.name << skip;
      }
      OpenInEditor("SHOP");  // and the editor opens it
      EXPECT_EQ(editorState.totalProducts, failed ? 6 : 5);
      editor::ResetState();
    }
    // A sort reads in memory, and a record it could not remove is removed
    // by the editor's own open of the new store.
    if (fault.kind != pc::FileFault::Read && fault.kind != pc::FileFault::Delete) {
      EXPECT_GT(failures, 0) << fault.name;
    }
  }
}

TEST_F(SortPack, AKillAtAnyStepLeavesTheOldStoreOrTheNew) {
  const FixtureStore original = Scattered();
  const std::string sorted = SortedBytes(original);
  std::set<std::string> seen;
  for (const replacetest::FileStep& step : replacetest::kEveryFileStep) {
    bool killed = true;
    for (int skip = 0; killed; ++skip) {
      PutAlone(original);
      const std::string before = ReadFile("SHOP.IDX") + "|" + ReadFile("SHOP.DAT");
      // Opening is part of the run, so a kill can land there as well as in the sort. A killed run
      // can't report how far it got, so old and sorted bytes are both accepted, but no mixture.
      killed = replacetest::RunKilledAt(step.kind, skip, [&] {
        OpenInEditor("SHOP");
        SortAndPackStore(editorState.currentProduct);
      });
      const std::string opened = replacetest::StoreBytesAfterOpen("SHOP");
      EXPECT_TRUE(opened == before || opened == sorted)
          << "killed at " << step.name << " " << skip + 1;
      // Only killed rounds count. The last round of each kind runs to its end and would otherwise
      // supply "new" without any kill after the commit.
      if (killed) seen.insert(opened == sorted ? "new" : "old");
    }
  }
  EXPECT_EQ(seen, (std::set<std::string>{"new", "old"})) << "kills before and after the commit";
}

TEST_F(SortPack, TheEditorDoesNotOpenAStoreAnotherProgramWrites) {
  Open(Scattered());
  // The editor has to give up the store first, or the import could not become its writer.
  editor::ResetState();
  StoreWriter import;
  std::string holder;
  ASSERT_TRUE(StoreWriterBegin("SHOP", "shopedit -import", import, holder));
  editorState.currentStore = "SHOP";
  OpenStore();
  EXPECT_EQ(editorState.currentStore, kNoStore);
  const std::vector<PauseSeen>& pauses = PausesSeen();
  ASSERT_FALSE(pauses.empty());
  // The program's identity varies in length, so the expected text is padded and then cut to the 50
  // columns compared.
  EXPECT_EQ(pauses.back().rows[5].substr(29, 50),
            Padded("In use by shopedit -import (" + pc::ProgramIdentity() + ")", 50).substr(0, 50));
  EXPECT_EQ(pauses.back().rows[6].substr(29, 23), "Cannot Load this Store!");
  StoreWriterEnd(import);
  // Once the writer has ended, the same store opens again with all six products, the deleted one
  // included.
  OpenInEditor("SHOP");
  EXPECT_EQ(editorState.totalProducts, 6);
}

}  // namespace
