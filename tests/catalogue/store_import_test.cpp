// Importing a store from CSV: a file as a spreadsheet writes it, bad rows
// with their lines and reasons, -keep-going, -append, and a store left
// whole when a file service fails at any step.
#include "catalogue/store_import.h"

#include <set>

#include "catalogue/store_export.h"
#include "pc/dos.h"
#include "pc/dos_files.h"
#include "pc/file_locks.h"
#include "store/product_rules.h"
#include "store/store_check.h"
#include "tests/store_folder.h"
#include "tests/store_replace_support.h"

using namespace catalogue;

namespace {

using catalogue::ImportOptions;
using catalogue::ImportReport;
using catalogue::ImportStore;

// CSV text is imported into a store in the test folder, and the result is read back as records, as
// description lines or as the two files' raw bytes. The early tests cover what a good file
// becomes, which rows and files are refused, and appending. The later ones first run an import
// undisturbed to learn the new store's bytes, then repeat it with a failure or a kill at one file
// step after another. After each such run the store as the next open sees it must equal the bytes
// from before or those of the new store.
const std::string kHeader = "Reference,Price,Short Description,Line 1,Line 2,Line 3\r\n";

// Works on one store, SHOP. The stopped imports leave files behind, so the tests that repeat an
// import call PutOld before each round to begin from the same folder.
class StoreImport : public StoreFolderTest {
 protected:
  // A store of two products to be replaced or added to.
  FixtureStore OldStore() {
    FixtureStore store;
    // Three data records in all, so the first line an append adds is number 4.
    store.products = {Product("OLD1", "Old lamp", 3.5f, {1, 2}),
                      Product("OLD2", "Old rug", 9, {3})};
    store.lines = {"old line one", "old line two", "rug line"};
    return store;
  }
  void WriteOld() { WriteStore("SHOP", OldStore()); }
  // The old store alone: nothing a stopped replace left beside it.
  void PutOld() {
    // Empties the whole folder, IN.CSV included, so a test that imports from that file has to
    // write it after this call.
    for (const std::filesystem::directory_entry& entry :
         std::filesystem::directory_iterator(directory))
      std::filesystem::remove(entry.path());
    WriteOld();
  }
  // The store's bytes after an import of `csv` into the old store.
  std::string NewBytes(const std::string& csv, const ImportOptions& options) {
    PutOld();
    EXPECT_TRUE(ImportStore("SHOP", csv, options).written);
    const std::string bytes = OldBytes();
    // Puts the old store back, as callers go on to import into it again. The bytes returned depend
    // on it too: with `append` they begin with the old records.
    PutOld();
    return bytes;
  }
  // Reads the two files as they stand now, whichever store that is; NewBytes uses it for the new
  // one. After a replace stopped halfway it can give one new file and one old, where
  // replacetest::StoreBytesAfterOpen gives the pair an open would see.
  std::string OldBytes() { return ReadFile("SHOP.IDX") + "|" + ReadFile("SHOP.DAT"); }
  // The lines of product `p` (from 0) of a store read back, "" for line number 0.
  static std::vector<std::string> LinesOf(const FixtureStore& store, size_t p) {
    std::vector<std::string> lines;
    for (int16_t number : store.products.at(p).lineNumbers)
      lines.push_back(number == 0 ? "" : store.lines.at(static_cast<size_t>(number - 1)));
    return lines;
  }
};

TEST_F(StoreImport, ASpreadsheetFileWithAccentsQuotesAndLineBreaks) {
  WriteOld();
  const std::string longText =
      "Hand-blown glass chimney over a brass font that holds a full night's oil; the wick "
      "turns up and down with a geared key, and the bail folds flat for the shelf.\n"
      "Made to order: allow three weeks.";
  // Column names are taken in any letter case, and the price may have blanks around it. A single
  // Description column is wrapped into lines of 72 by the import, with a line break in the quoted
  // field starting a new line.
  const std::string csv =
      "\xEF\xBB\xBF"  // the byte order mark some spreadsheets put first
      "reference id,PRICE,Short description,Description\r\n"
      "CAF1,12.5,\"Caf\xC3\xA9 cr\xC3\xA8me, 250 g\",\"Rich, dark roast.\r\nGround for the "
      "pot \xE2\x94\x80 or not.\"\r\n"
      "LMP2,  1234.99 ,\"Lamp, \"\"Harbour\"\" model\",\"" +
      longText + "\"\r\n";
  ImportReport report = ImportStore("SHOP", csv, {});
  ASSERT_TRUE(report.written) << report.failure;
  EXPECT_TRUE(report.problems.empty());
  EXPECT_EQ(report.imported, 2);
  FixtureStore after = ReadStore("SHOP");
  ASSERT_EQ(after.products.size(), 2u) << "the old products are gone";
  EXPECT_EQ(after.products[0].referenceId, "CAF1  ");
  EXPECT_EQ(after.products[0].price, 12.5f);
  // The store holds one byte per character: the two UTF-8 bytes of the e with an acute accent
  // become 0x82, and the three bytes of the box-drawing line below become 0xC4. Widths are counted
  // after that change.
  EXPECT_EQ(after.products[0].shortDescription, Padded("Caf\x82 cr\x8Ame, 250 g", 54));
  EXPECT_EQ(LinesOf(after, 0)[0], Padded("Rich, dark roast.", 72));
  EXPECT_EQ(LinesOf(after, 0)[1], Padded("Ground for the pot \xC4 or not.", 72));
  EXPECT_EQ(after.products[1].shortDescription, Padded("Lamp, \"Harbour\" model", 54));
  EXPECT_EQ(after.products[1].price, 1234.99f);
  const std::vector<std::string> lines = LinesOf(after, 1);
  // ";" does not fit line 1: the word it ends moves down with it.
  EXPECT_EQ(lines[0], Padded("Hand-blown glass chimney over a brass font that holds a full "
                             "night's",
                             72));
  EXPECT_EQ(lines[1], Padded("oil; the wick turns up and down with a geared key, and the bail "
                             "folds",
                             72));
  EXPECT_EQ(lines[2], Padded("flat for the shelf.", 72));
  EXPECT_EQ(lines[3], Padded("Made to order: allow three weeks.", 72));
  EXPECT_EQ(lines[4], "");
  // Two lines for CAF1 and four for LMP2; unused slots hold number 0 and take no data record.
  EXPECT_EQ(after.lines.size(), 6u) << "exactly the lines named, nothing of the old store";
  EXPECT_EQ(replacetest::ReplaceFilesLeft("SHOP"), std::vector<std::string>{});
  // And back out in UTF-8, in the line columns.
  EXPECT_EQ(
      catalogue::ExportStore("SHOP").substr(0, 200).find("\"Caf\xC3\xA9 cr\xC3\xA8me, 250 g\""),
      std::string("Reference,Price,Short Description,Line 1,Line 2,Line 3,Line 4,Line 5,"
                  "Line 6,Line 7\r\nCAF1,12.50,")
          .size());
}

TEST_F(StoreImport, LineColumnsKeepEmptyLinesInTheirPlaces) {
  // No old store is written first, so this import also makes a store where there was none.
  ImportReport report = ImportStore("SHOP", kHeader + "ab,0.5,Small,first,,third\r\n", {});
  ASSERT_TRUE(report.written) << report.failure;
  FixtureStore after = ReadStore("SHOP");
  ASSERT_EQ(after.products.size(), 1u);
  EXPECT_EQ(after.products[0].referenceId, "ab    ") << "kept as given, as Edit keeps it";
  const int16_t numbers[7] = {1, 0, 2, 0, 0, 0, 0};
  for (int k = 0; k < 7; ++k) EXPECT_EQ(after.products[0].lineNumbers[k], numbers[k]) << k;
  EXPECT_NE(catalogue::ExportStore("SHOP").find("\r\nab,.50,Small,first,,third,,,,\r\n"),
            std::string::npos)
      << catalogue::ExportStore("SHOP");
}

TEST_F(StoreImport, RowsOfOnlyCommasAndBlanksAreSkipped) {
  // The row of blanks has 4 fields where the header has 6 and is still no problem, so blank rows
  // have to be dropped before the fields are counted. They are left out of `rows` as well.
  ImportReport report =
      ImportStore("SHOP", kHeader + "ab,1,Small,,,\r\n,,,,,\r\n  , ,,\r\n,,,,,\r\n", {});
  ASSERT_TRUE(report.written) << report.failure;
  EXPECT_TRUE(report.problems.empty());
  EXPECT_EQ(report.rows, 1);
  EXPECT_EQ(ReadStore("SHOP").products.size(), 1u);
}

TEST_F(StoreImport, BadRowsAreReportedByLineAndTheOldStoreStays) {
  struct Bad {
    std::string row;
    std::string reason;
  };
  const std::string snowman = "\xE2\x98\x83";
  // `reason` need only be the start of the reported text, so later entries are cut short.
  // 300001.01 rounds to the same 4-byte value as 300001 (values are 1/32 apart there), so the
  // rounded value alone would not tell them apart. A line break is refused in a Line column,
  // though a Description column takes it. The last row shows that a row's faults are gathered and
  // joined with "; ", not just the first one given.
  const Bad bad[] = {
      {"TOOLONG,1,x,,,", "reference \"TOOLONG\" has 7 characters; 6 fit"},
      {",1,x,,,", "no reference"},
      {"******,1,x,,,", "the reference ****** marks a deleted product"},
      {"A,\"12,50\",x,,,", "price \"12,50\" is not one the price field takes"},
      {"A,$5,x,,,", "price \"$5\" is not one"},
      {"A,-1,x,,,", "price \"-1\" is not one"},
      {"A,300002,x,,,", "price \"300002\" is not one"},
      {"A,300001.01,x,,,", "price \"300001.01\" is not one"},
      {"A,1.2.3,x,,,", "price \"1.2.3\" is not one"},
      {"A,,x,,,", "no price"},
      {"A,1,,,,", "no short description"},
      {"A,1," + std::string(55, 's') + ",,,",
       "short description \"" + std::string(55, 's') + "\" has 55 characters; 54 fit"},
      {"A,1,x," + std::string(73, 'l') + ",,",
       "line 1 \"" + std::string(73, 'l') + "\" has 73 characters; 72 fit"},
      {"A,1,x,,a " + snowman + ",",
       "line 2: \"" + snowman + "\" (U+2603) is not in the PC's character set"},
      {"A,1,x\xFF,,,", "short description: bytes that are not UTF-8 text"},
      {"A,1,\"tab\there\",,,", "short description: a control character (U+0009)"},
      {"A,1,x,\"two\nlines\",,", "line 1: a control character (U+000A)"},
      {"A,1,x", "3 fields where the header has 6"},
      {"TOOLONG,,,,,",
       "reference \"TOOLONG\" has 7 characters; 6 fit; no price; no short "
       "description"},
  };
  // A bad row over two lines of the file before the table, so that the
  // file's lines and the rows' numbers part.
  std::string csv = kHeader + "OK1,2.00,\"Good\",\"one\",\"two\",\"\"\r\n" + "OK2,2,Good,x,,\r\n" +
                    "OK3,2,\"multi\r\nline\",,,\r\n";
  for (const Bad& b : bad) csv += b.row + "\r\n";
  // Both modes must report the same problems; -keep-going changes only whether the good rows are
  // written.
  for (bool keepGoing : {false, true}) {
    WriteOld();
    const std::string before = OldBytes();
    ImportOptions options;
    options.keepGoing = keepGoing;
    ImportReport report = ImportStore("SHOP", csv, options);
    // One more than the table, for OK3, whose short description has a line break. The count must
    // hold before problems[i + 1] is read below.
    ASSERT_EQ(report.problems.size(), std::size(bad) + 1);
    EXPECT_EQ(report.problems[0].line, 4);
    EXPECT_EQ(report.problems[0].reason, "short description: a control character (U+000A)");
    long line = 6;
    for (size_t i = 0; i < std::size(bad); ++i) {
      const catalogue::RowProblem& problem = report.problems[i + 1];
      EXPECT_EQ(problem.line, line) << bad[i].row;
      EXPECT_EQ(problem.reason.rfind(bad[i].reason, 0), 0u) << problem.reason;
      // A line end inside a quoted field moves the following rows down by one more line.
      line += 1 + std::count(bad[i].row.begin(), bad[i].row.end(), '\n');
    }
    if (!keepGoing) {
      EXPECT_FALSE(report.written);
      EXPECT_EQ(OldBytes(), before) << "nothing written";
    } else {
      ASSERT_TRUE(report.written) << report.failure;
      EXPECT_EQ(report.imported, 2);
      FixtureStore after = ReadStore("SHOP");
      ASSERT_EQ(after.products.size(), 2u);
      EXPECT_EQ(after.products[0].referenceId, "OK1   ");
      EXPECT_EQ(after.products[1].referenceId, "OK2   ");
    }
    // Holds for the refused import as well as the written one: neither leaves a file of the
    // replace behind.
    EXPECT_EQ(replacetest::ReplaceFilesLeft("SHOP"), std::vector<std::string>{});
  }
}

TEST_F(StoreImport, FilesThatCannotBeImportedChangeNothing) {
  struct Case {
    std::string csv;
    const char* failure;
    long line;
    const char* reason;
  };
  // A `line` of 0 marks a failure of the file as a whole, for which no row problem is looked for.
  // `failure` must match in full, `reason` only at its start.
  const Case cases[] = {
      {"", "the file is empty", 0, ""},
      {kHeader, "no product to import", 0, ""},
      {"Reference,Price,Colour,Short Description\r\nA,1,red,x\r\n",
       "the header row is not one the import knows", 1, "unknown column \"Colour\""},
      {"Reference,Short Description\r\nA,x\r\n", "the header row is not one the import knows", 1,
       "no Price column"},
      {"Ref,Price,Price,Short\r\n", "the header row is not one the import knows", 1,
       "the column \"Price\" is named twice"},
      {"Reference,Price,Short Description,Description,Line 1\r\n",
       "the header row is not one the import knows", 1,
       "both a Description column and Line columns"},
      {kHeader + "A,1,\"open\r\n", "the file is not CSV", 2, "a quoted field that is never closed"},
  };
  for (const Case& c : cases) {
    WriteOld();
    const std::string before = OldBytes();
    ImportReport report = ImportStore("SHOP", c.csv, {});
    EXPECT_FALSE(report.written) << c.failure;
    EXPECT_EQ(report.failure, c.failure);
    if (c.line > 0) {
      ASSERT_EQ(report.problems.size(), 1u) << c.failure;
      EXPECT_EQ(report.problems[0].line, c.line);
      EXPECT_EQ(report.problems[0].reason.rfind(c.reason, 0), 0u) << report.problems[0].reason;
    }
    EXPECT_EQ(OldBytes(), before) << c.failure;
  }
}

TEST_F(StoreImport, AppendAddsAfterTheProductsThere) {
  WriteOld();
  const std::string oldIndex = ReadFile("SHOP.IDX"), oldData = ReadFile("SHOP.DAT");
  ImportOptions options;
  options.append = true;
  ImportReport report =
      ImportStore("SHOP", kHeader + "NEW1,4,New,n1,,n3\r\nNEW2,5,Newer,,,\r\n", options);
  ASSERT_TRUE(report.written) << report.failure;
  EXPECT_EQ(report.kept, 2);
  // The old bytes must be the exact beginning of both files: an append renumbers and rewrites
  // nothing that was there.
  EXPECT_EQ(ReadFile("SHOP.IDX").substr(0, oldIndex.size()), oldIndex);
  EXPECT_EQ(ReadFile("SHOP.DAT").substr(0, oldData.size()), oldData);
  FixtureStore after = ReadStore("SHOP");
  ASSERT_EQ(after.products.size(), 4u);
  // The old store has 3 data records, so n1 becomes 4 and n3 becomes 5, with 0 for the empty
  // column between them. lines.at(4) below counts from 0 and is data record 5.
  EXPECT_EQ(after.products[2].lineNumbers[0], 4);
  EXPECT_EQ(after.products[2].lineNumbers[1], 0);
  EXPECT_EQ(after.products[2].lineNumbers[2], 5);
  EXPECT_EQ(after.lines.at(4), Padded("n3", 72));
  EXPECT_EQ(after.products[3].referenceId, "NEW2  ");

  // A damaged store is not added to.
  WriteFile("SHOP.IDX", oldIndex + "x");
  // The index is now 2 x 82 + 1 = 165 bytes, no whole number of records. The import must refuse
  // and leave even the stray byte as it was.
  const std::string damaged = OldBytes();
  report = ImportStore("SHOP", kHeader + "NEW3,4,New,,,\r\n", options);
  EXPECT_FALSE(report.written);
  EXPECT_EQ(OldBytes(), damaged);
}

TEST_F(StoreImport, AFailureAtAnyStepLeavesTheOldStoreOrTheNew) {
  const std::string csv = kHeader + "N1,1,One,a,b,\r\nN2,2,Two,c,,\r\n";
  for (bool append : {false, true}) {
    ImportOptions options;
    options.append = append;
    // Worked out anew for each mode, as an append's result also contains the old products.
    const std::string after = NewBytes(csv, options);
    for (const FileStepFault& fault : kEveryFileStepFault) {
      int failures = 0;
      bool failed = true;
      // `skip` is how many calls of this kind succeed before one fails. It grows until an import
      // runs through with no failure, which means that the fault lay beyond the last such call, so
      // each call the import makes has had its turn.
      for (int skip = 0; failed; ++skip) {
        Boot();
        PutOld();
        WriteFile("IN.CSV", csv);
        const std::string before = OldBytes();
        pc::InjectFileFault(fault.kind, fault.error, skip);
        ImportReport report = catalogue::ImportStoreFile("SHOP", "IN.CSV", options);
        // In the last round the fault has not struck and is still waiting. It must be gone before
        // the store is opened below, or it would hit that open and not the import.
        pc::ClearFileFaults();
        // A failure shows in two ways: nothing written, or a change committed whose later step
        // failed, which `unfinished` tells. Without the second test the loop would end at the
        // first failure after the commit and leave the later steps untried.
        failed = !report.written || !report.unfinished.empty();
        failures += failed;
        if (!report.written) {
          EXPECT_EQ(OldBytes(), before) << fault.name << " failing after " << skip;
          // The text for the sysop has to carry the error number of the fault that was injected.
          EXPECT_NE(report.failure.find(std::to_string(fault.error)), std::string::npos)
              << report.failure;
          EXPECT_EQ(replacetest::ReplaceFilesLeft("SHOP"), std::vector<std::string>{})
              << fault.name << skip;
        }
        // A change committed before the failure is the new store to every open.
        EXPECT_EQ(replacetest::StoreBytesAfterOpen("SHOP"), report.written ? after : before)
            << fault.name << " failing after " << skip;
      }
      // A fault kind that the import does not run into would pass the loop in one round and prove
      // nothing, so at least one failure is required.
      EXPECT_GT(failures, 0) << fault.name;
    }
  }
}

TEST_F(StoreImport, AKillAtAnyStepLeavesTheOldStoreOrTheNew) {
  const std::string csv = kHeader + "N1,1,One,a,b,\r\nN2,2,Two,c,,\r\n";
  for (bool append : {false, true}) {
    ImportOptions options;
    options.append = append;
    const std::string after = NewBytes(csv, options);
    std::set<std::string> seen;
    for (const replacetest::FileStep& step : replacetest::kEveryFileStep) {
      bool killed = true;
      for (int skip = 0; killed; ++skip) {
        // The round before was killed and may have left hidden files or a commit record, which
        // would change what this import does first.
        PutOld();
        WriteFile("IN.CSV", csv);
        const std::string before = OldBytes();
        // Gives true as long as the kill struck. Once `skip` reaches the number of steps of this
        // kind, the import runs to its end and the loop stops after checking that store too.
        killed = replacetest::RunKilledAt(step.kind, skip, [&] {
          if (!catalogue::ImportStoreFile("SHOP", "IN.CSV", options).written) throw 1;
        });
        const std::string opened = replacetest::StoreBytesAfterOpen("SHOP");
        // A killed import returns no report to say which side of the commit it reached, so either
        // store is accepted; a mixture of the two is not.
        EXPECT_TRUE(opened == before || opened == after)
            << (append ? "-append " : "") << "killed at " << step.name << " " << skip + 1;
        // The round that ran to its end is left out, as it would put "new" in the set without any
        // kill after the commit.
        if (killed) seen.insert(opened == after ? "new" : "old");
      }
    }
    // Accepting either store would also pass if all kills fell on one side of the commit, so both
    // outcomes must have been seen in each mode.
    EXPECT_EQ(seen, (std::set<std::string>{"new", "old"})) << "kills before and after the commit";
  }
}

TEST_F(StoreImport, CheckSeesTheNewStoreOfAnImportKilledBetweenItsRenamesAndChangesNothing) {
  // Three products with four lines, against two and three in the old store, so that the counts in
  // the check's text tell which pair it read.
  const std::string csv = kHeader + "N1,1,One,a,b,\r\nN2,2,Two,c,,\r\nN3,3,Three,d,,\r\n";
  const std::string after = NewBytes(csv, {});
  // NewBytes emptied the folder and put the old store back, so the CSV file is written only now.
  WriteFile("IN.CSV", csv);
  // The commit record's rename and the data file's are done.
  ASSERT_TRUE(replacetest::RunKilledAt(pc::FileFault::Rename, 2,
                                       [] { catalogue::ImportStoreFile("SHOP", "IN.CSV", {}); }));
  const std::string mixed = OldBytes();
  // Makes sure the kill really left a half-finished change: the data file is the new one while
  // SHOP.IDX still has the old store's two records. Otherwise the check below would prove nothing.
  ASSERT_NE(mixed, after);
  // Reading the files under their usual names would give 2 index records with 4 data records. The
  // 3 expected here can come only from the new index that the commit record names.
  const StoreCheckReport report = CheckStore("SHOP");
  EXPECT_TRUE(report.sound);
  EXPECT_EQ(report.findings,
            (std::vector<std::string>{"store SHOP: 3 index records (3 products), 4 data records",
                                      "the store is sound"}))
      << "checked the new pair";
  // The check must leave the replace unfinished; the open in the next line then still finds the
  // record and gives the new store.
  EXPECT_EQ(OldBytes(), mixed) << "-check changes nothing";
  EXPECT_EQ(replacetest::StoreBytesAfterOpen("SHOP"), after);
}

}  // namespace
