// The command-line forms: what goes to standard output and error, and the
// exit codes.
#include "catalogue/sysop_tools.h"

#include <filesystem>
#include <limits>
#include <sstream>

#include "pc/dos.h"
#include "pc/dos_files.h"
#include "tests/catalogue/sysop_tool_fixture.h"
#include "tests/store_folder.h"

namespace {

using SysopTools = SysopToolFixture<StoreFolderTest>;

// Each command line here must end with exit code 2 and the usage text. The cases cover no store,
// too many or too few operands, an option that does not belong to the command or is unknown, and
// store names the tool refuses.
TEST_F(SysopTools, CommandLinesNotUnderstoodGiveUsage) {
  const std::vector<std::vector<std::string>> wrong = {
      {"-export"},
      {"-export", "a", "b", "c"},
      {"-import", "shop"},
      {"-check"},
      {"-check", "-append", "shop"},
      {"-import", "-force", "shop", "in.csv"},
      // Store names that are paths or longer than the door takes.
      {"-import", "../shop", "in.csv"},
      {"-import", "sub/shop", "in.csv"},
      {"-export", "toolongname"},
      {"-check", "a.b"},
      {"-export", ""}};
  // A well-formed sheet stands ready under the name the imports give, so a refusal comes from the
  // command line and not from an absent or faulty file.
  WriteFile("in.csv", "Reference,Price,Short Description\r\nA1,1,Lamp\r\n");
  for (const auto& arguments : wrong) {
    EXPECT_EQ(Run(arguments), 2) << arguments.size();
    EXPECT_NE(err.str().find("usage: shopedit -export STORE [FILE]"), std::string::npos);
  }
  // A refused name must leave nothing behind: not under its last part, not in the parent folder
  // that "../shop" points to, and not under the 11-character name.
  EXPECT_FALSE(FileThere("SHOP.IDX"));
  EXPECT_FALSE(FileThere("../SHOP.IDX"));
  EXPECT_FALSE(FileThere("TOOLONGNAME.IDX"));
}

// An import without -append replaces the store by renaming new files into place. Once the commit
// record stands, a failed rename no longer undoes the import, so the run counts as a success and
// the remaining work falls to the next open.
TEST_F(SysopTools, AnImportStoppedAfterItsCommitSaysTheNextOpenFinishesIt) {
  FixtureStore store;
  store.products = {Product("A1", "Lamp", 12.5f, {1})};
  store.lines = {"A brass lamp."};
  WriteStore("SHOP", store);
  WriteFile("in.csv", "Reference,Price,Short Description,Line 1\r\nB2,1,Rug,Red\r\n");
  // The commit record's rename and the data file's go; the index's fails.
  pc::InjectFileFault(pc::FileFault::Rename, pc::kDosAccessDenied, 2);
  // Exit code 0 although a rename failed: the new contents are already committed. The message on
  // standard error is a notice, not a failure.
  EXPECT_EQ(Run({"-import", "shop", "in.csv"}), 0);
  // The fault has to be gone before the export below, whose opening of the store needs the index's
  // rename to work.
  pc::ClearFileFaults();
  EXPECT_NE(err.str().find("shopedit: SHOP: Access denied (DOS error 5): SHOP.IDX; the next open "
                           "of the store finishes putting it in place"),
            std::string::npos)
      << err.str();
  // Export opens the store and so completes the import. B2 with its line "Red" shows that the new
  // index and the new data file are in use together; the absence of A1 shows that the old index is
  // gone.
  EXPECT_EQ(Run({"-export", "shop"}), 0);
  EXPECT_NE(out.str().find("B2,1.00,Rug,Red"), std::string::npos) << out.str();
  EXPECT_EQ(out.str().find("A1"), std::string::npos) << out.str();
}

// Every kind of damage: -check calls the store damaged, -append refuses
// to add to it and -export does not end well, all three in the check's
// words. A fault in a product's own texts or price still lets export write
// the rows (for mending in a spreadsheet); damage to the store as a whole
// does not.
TEST_F(SysopTools, ADamagedStoreHasOneVerdictFromCheckAppendAndExport) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float infinity = std::numeric_limits<float>::infinity();
  // A faultless product placed last in each case. Its row tells whether export carried on past the
  // faulty product before it.
  const StoreIndexRecord sound = Product("Z9", "Mat", 2, {});
  struct Case {
    const char* name;
    FixtureStore store;
    // Text that -check must print. It may be just the start of the message, as in "the price -0 is
    // outside"; a closing newline pins that nothing follows on that line.
    std::string finding;
    // True where the fault lies in one product's texts or price, false where the store's structure
    // is broken; it also selects the ending expected of export's message.
    bool rowsWritten = false;
    std::string indexTail = "";  // bytes after the store's own
    std::string dataTail = "";
    bool noData = false;
  };
  // The sizes follow from the records: one 82-byte index record and the extra "x" make 83 bytes,
  // one 72-byte data record and "x" make 73. Negative zero has its own case because it compares
  // equal to 0, so a plain "below 0" test would let it through. The NUL text is built with its
  // length, 3, since a bare literal would end at the NUL. In the last case the message shows the
  // escape character as a left arrow, so that it cannot act on the terminal.
  const Case cases[] = {
      {"index not whole records",
       {{sound}, {}},
       "SHOP.IDX: 83 bytes is not a whole number of 82-byte records",
       false,
       "x"},
      {"data not whole records",
       {{Product("A1", "Lamp", 1, {1}), sound}, {"one"}},
       "SHOP.DAT: 73 bytes is not a whole number of 72-byte records",
       false,
       "",
       "x"},
      {"data file missing",
       {{sound}, {}},
       "SHOP.DAT is missing; the door does not open the store",
       false,
       "",
       "",
       true},
      {"line past the data file",
       {{Product("A1", "Lamp", 1, {1, 2}), sound}, {"one"}},
       "product 1 (A1): line 2 names data record 2, outside the data file's 1 line"},
      {"line below 1",
       {{Product("A1", "Lamp", 1, {-3}), sound}, {"one"}},
       "product 1 (A1): line 1 names data record -3, outside the data file's 1 line"},
      {"a line two products name",
       {{Product("A1", "Lamp", 1, {1}), Product("B2", "Rug", 1, {1}), sound}, {"one"}},
       "data record 1 is shared by product 1 (A1) and product 2 (B2)"},
      {"price not a number",
       {{Product("A1", "Lamp", nan), sound}, {}},
       "product 1 (A1): the price is not a number",
       true},
      {"negative price",
       {{Product("A1", "Lamp", -1), sound}, {}},
       "product 1 (A1): the price -1 is outside what the price field takes (0 to 300001)",
       true},
      {"negative zero",
       {{Product("A1", "Lamp", -0.0f), sound}, {}},
       "product 1 (A1): the price -0 is outside",
       true},
      {"price past the field",
       {{Product("A1", "Lamp", 1e9f), sound}, {}},
       "product 1 (A1): the price 1000000000 is outside",
       true},
      {"infinite price",
       {{Product("A1", "Lamp", infinity), sound}, {}},
       "product 1 (A1): the price infinity is outside",
       true},
      {"NUL in a description line",
       {{Product("A1", "Lamp", 1, {1}), sound}, {std::string("a\0b", 3)}},
       "product 1 (A1): control characters in line 1\n",
       true},
      {"NUL padding and 0x01",
       {{Product("A1", "La\x01mp" + std::string(40, '\0'), 1, {0, 2}), sound}, {"ok", "\x7F"}},
       "product 1 (A1): control characters in the short description, line 2\n",
       true},
      {"an escape sequence in the reference, and a bad price",
       {{Product("\x1B[2J", "Lamp", -5), sound}, {}},
       "product 1 (\xE2\x86\x90[2J): control characters in the reference; the price -5 is outside",
       true},
  };
  // The row to append is a good one, which leaves the store's damage as the reason for refusing
  // it.
  const std::string header = "Reference,Price,Short Description\r\n";
  WriteFile("in.csv", header + "N1,1,New\r\n");
  for (const Case& c : cases) {
    WriteStore("SHOP", c.store);
    WriteFile("SHOP.IDX", ReadFile("SHOP.IDX") + c.indexTail);
    // The removal comes after this line because writing the tail, even an empty one, would make
    // SHOP.DAT again.
    WriteFile("SHOP.DAT", ReadFile("SHOP.DAT") + c.dataTail);
    if (c.noData) std::filesystem::remove(directory / "SHOP.DAT");
    const std::string before = ReadFile("SHOP.IDX") + "|" + ReadFile("SHOP.DAT");

    EXPECT_EQ(Run({"-check", "shop"}), 1) << c.name;
    EXPECT_NE(out.str().find(c.finding), std::string::npos) << c.name << ": " << out.str();
    EXPECT_NE(out.str().find("the store is damaged\n"), std::string::npos) << c.name;

    EXPECT_EQ(Run({"-import", "-append", "shop", "in.csv"}), 1) << c.name;
    // Only the text before a newline is looked for on standard error, where more words follow the
    // finding on the same line. Without a newline find gives npos, and substr then takes the whole
    // finding.
    const std::string firstLine = c.finding.substr(0, c.finding.find('\n'));
    EXPECT_NE(err.str().find("shopedit: SHOP not changed: the store SHOP is damaged (" + firstLine),
              std::string::npos)
        << c.name << ": " << err.str();
    EXPECT_EQ(ReadFile("SHOP.IDX") + "|" + ReadFile("SHOP.DAT"), before) << c.name;
    // Existence is checked apart from the contents: a refused append must not create an empty
    // SHOP.DAT where there was none.
    EXPECT_EQ(FileThere("SHOP.DAT"), !c.noData) << c.name;

    EXPECT_EQ(Run({"-export", "shop"}), 1) << c.name;
    EXPECT_NE(err.str().find(firstLine), std::string::npos) << c.name << ": " << err.str();
    // Comparing two truth values tests both directions: the row must be there when rowsWritten is
    // true and absent when it is false. The leading line break ties the match to the start of a
    // row.
    EXPECT_EQ(out.str().find("\r\nZ9,2.00,Mat,") != std::string::npos, c.rowsWritten)
        << c.name << ": " << out.str();
    // The faulty row starts with A1 or, in the last case, with the raw escape sequence: export
    // writes the reference's bytes as they are, unlike the message, which shows an arrow.
    EXPECT_EQ(out.str().find("\r\n\x1B[2J,") != std::string::npos ||
                  out.str().find("\r\nA1,") != std::string::npos,
              c.rowsWritten)
        << c.name << ": the faulty row too";
    const char* said = c.rowsWritten ? "; -import will not take this row back\n"
                                     : "; shopedit -check SHOP tells more\n";
    EXPECT_NE(err.str().find(said), std::string::npos) << c.name << ": " << err.str();
  }
}

// FILE "-" is standard output; a link is written through (its target
// replaced or made, the link kept); the store's own files, however they
// are named, are never written over.
TEST_F(SysopTools, WhereAnExportGoes) {
  namespace fs = std::filesystem;
  WriteStore("SHOP", {{Product("A1", "Lamp", 12.5f, {1})}, {"A brass lamp."}});
  // The header has seven line columns even though the product uses one, so six empty fields end
  // the row.
  const std::string csv =
      "Reference,Price,Short Description,Line 1,Line 2,Line 3,Line 4,Line 5,Line 6,Line 7\r\n"
      "A1,12.50,Lamp,A brass lamp.,,,,,,\r\n";
  EXPECT_EQ(Run({"-export", "shop", "-"}), 0) << err.str();
  EXPECT_EQ(out.str(), csv);
  EXPECT_FALSE(FileThere("-"));

  fs::create_directories(directory / "sheets");
  WriteFile("sheets/shop.csv", "old");
  // Three routes to a target: a relative link, a link to that link, and an absolute link whose
  // target does not exist yet. Reading through a link would look the same if it had been replaced
  // by a plain file, hence the separate is_symlink check.
  fs::create_symlink("sheets/shop.csv", directory / "link.csv");
  fs::create_symlink("link.csv", directory / "chain.csv");
  fs::create_symlink(directory / "sheets" / "new.csv", directory / "dangling.csv");
  for (const char* link : {"link.csv", "chain.csv", "dangling.csv"}) {
    EXPECT_EQ(Run({"-export", "shop", link}), 0) << link << ": " << err.str();
    EXPECT_TRUE(fs::is_symlink(directory / link)) << link << " is still a link";
    EXPECT_EQ(ReadFile(link), csv) << link;
  }
  EXPECT_EQ(ReadFile("sheets/shop.csv"), csv);
  EXPECT_EQ(ReadFile("sheets/new.csv"), csv);

  const std::string before = ReadFile("SHOP.IDX") + "|" + ReadFile("SHOP.DAT");
  fs::create_symlink("SHOP.IDX", directory / "index.csv");
  // A hard link has no target to follow: data.csv is the same file as SHOP.DAT under another name,
  // so comparing names or resolved paths would not reveal it.
  fs::create_hard_link(directory / "SHOP.DAT", directory / "data.csv");
  for (const char* own :
       {"SHOP.IDX", "shop.idx", "Shop.Dat", "./sheets/../shop.dat", "index.csv", "data.csv"}) {
    EXPECT_EQ(Run({"-export", "shop", own}), 1) << own;
    // The match stops at the dot because the names lead to either SHOP.IDX or SHOP.DAT.
    EXPECT_NE(err.str().find(std::string("shopedit: ") + own + " is SHOP."), std::string::npos)
        << err.str();
    EXPECT_NE(err.str().find("a file of the store itself; nothing written"), std::string::npos);
    EXPECT_EQ(ReadFile("SHOP.IDX") + "|" + ReadFile("SHOP.DAT"), before) << own;
  }
  EXPECT_TRUE(fs::is_symlink(directory / "index.csv"));
}

TEST_F(SysopTools, AnExportStandardOutputRefusesIsAFailure) {
  FixtureStore store;
  store.products = {Product("A1", "Lamp", 12.5f, {})};
  WriteStore("SHOP", store);
  std::ostringstream refusing;
  // With badbit set the stream refuses all output, like a closed pipe or a full disk. The tool is
  // called directly because Run passes its own `out`, which also means that err has to be emptied
  // here.
  refusing.setstate(std::ios::badbit);
  err.str("");
  EXPECT_EQ(catalogue::RunSysopTool({"-export", "shop"}, refusing, err), 1);
  EXPECT_NE(err.str().find("could not be written to standard output"), std::string::npos);
}

// The steps build on each other: out.csv from the second export is appended later, and the store
// NEW made with -keep-going is checked at the end.
TEST_F(SysopTools, ExportImportAndTheirExitCodes) {
  FixtureStore store;
  store.products = {Product("A1", "Lamp", 12.5f, {1})};
  store.lines = {"A brass lamp."};
  WriteStore("SHOP", store);
  const std::string csv =
      "Reference,Price,Short Description,Line 1,Line 2,Line 3,Line 4,Line 5,Line 6,Line 7\r\n"
      "A1,12.50,Lamp,A brass lamp.,,,,,,\r\n";
  EXPECT_EQ(Run({"-export", "shop"}), 0);
  EXPECT_EQ(out.str(), csv);
  EXPECT_EQ(Run({"-EXPORT", "shop", "out.csv"}), 0);
  EXPECT_EQ(ReadFile("out.csv"), csv);
  EXPECT_EQ(Run({"-export", "none"}), 1);
  EXPECT_NE(err.str().find("no store NONE"), std::string::npos) << err.str();

  WriteFile("in.csv", csv + "B2,1,Rug,,,,,,,\r\nTOOLONG,1,x,,,,,,,\r\n");
  EXPECT_EQ(Run({"-import", "new", "in.csv"}), 1);
  EXPECT_EQ(err.str(),
            "in.csv line 4: reference \"TOOLONG\" has 7 characters; 6 fit\n"
            "shopedit: NEW not changed: rows that the editor would not take (nothing written)\n");
  EXPECT_FALSE(FileThere("NEW.IDX"));
  // The good rows A1 and B2 are written, yet the exit code stays 1 so that a calling script learns
  // of the row left out.
  EXPECT_EQ(Run({"-import", "-keep-going", "new", "in.csv"}), 1) << "written, with bad rows";
  EXPECT_EQ(out.str(), "NEW: 2 products imported, 1 bad row left out\n");
  // The sheet holds A1, which the store already has; appending adds it as a second product instead
  // of refusing or replacing it.
  EXPECT_EQ(Run({"-import", "-append", "shop", "out.csv"}), 0);
  EXPECT_EQ(out.str(), "SHOP: 1 product imported after the 1 already there\n");
  EXPECT_EQ(Run({"-import", "shop", "missing.csv"}), 1);
  EXPECT_NE(err.str().find("File not found (DOS error 2): missing.csv"), std::string::npos);
  EXPECT_EQ(Run({"-check", "new"}), 0);
}

}  // namespace
