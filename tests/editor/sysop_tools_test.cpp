// The command-line forms: what goes to standard output and error, and the
// exit codes.
#include "editor/sysop_tools.h"

#include <sstream>

#include "editor_test_support.h"
#include "pc/dos.h"
#include "pc/dos_files.h"

namespace {

// Calls the command-line tool in-process with string streams in place of standard output and
// error, and checks its text, its exit codes and the store files left behind. The codes seen are 0
// for success, 1 for a command that failed or left something out, and 2 for a command line not
// understood. Stores are written as fixtures or by an import, and often read back through a later
// export, so one command checks another.
class SysopTools : public EditorTest {
 protected:
  // Both streams are emptied first, so a test sees only what its latest run printed and must check
  // that before running again.
  int Run(const std::vector<std::string>& arguments) {
    out.str("");
    err.str("");
    return editor::RunSysopTool(arguments, out, err);
  }
  std::ostringstream out, err;
};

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
  // This file is a valid import, so the cases naming it can fail only because of their arguments.
  WriteFile("in.csv", "Reference,Price,Short Description\r\nA1,1,Lamp\r\n");
  for (const auto& arguments : wrong) {
    EXPECT_EQ(Run(arguments), 2) << arguments.size();
    EXPECT_NE(err.str().find("usage: shopedit -export STORE [FILE]"), std::string::npos);
  }
  EXPECT_FALSE(FileThere("SHOP.IDX"));
  EXPECT_FALSE(FileThere("../SHOP.IDX"));
  EXPECT_FALSE(FileThere("TOOLONGNAME.IDX"));
}

TEST_F(SysopTools, AnImportStoppedAfterItsCommitSaysTheNextOpenFinishesIt) {
  FixtureStore store;
  store.products = {Product("A1", "Lamp", 12.5f, {1})};
  store.lines = {"A brass lamp."};
  WriteStore("SHOP", store);
  WriteFile("in.csv", "Reference,Price,Short Description,Line 1\r\nB2,1,Rug,Red\r\n");
  // The commit record's rename and the data file's go; the index's fails.
  pc::InjectFileFault(pc::FileFault::Rename, pc::kDosAccessDenied, 2);
  // The exit code is 0 although a rename failed: once the commit record is in place the import
  // counts as done, and the error text only reports what is still to be finished.
  EXPECT_EQ(Run({"-import", "shop", "in.csv"}), 0);
  // The fault has to go before the export, whose opening of the store performs the rename that
  // failed.
  pc::ClearFileFaults();
  EXPECT_NE(err.str().find("shopedit: SHOP: Access denied (DOS error 5): SHOP.IDX; the next open "
                           "of the store finishes putting it in place"),
            std::string::npos)
      << err.str();
  EXPECT_EQ(Run({"-export", "shop"}), 0);
  EXPECT_NE(out.str().find("B2,1.00,Rug,Red"), std::string::npos) << out.str();
  // Without -append an import replaces the store's contents, so the old A1 must be gone once the
  // new files are in place.
  EXPECT_EQ(out.str().find("A1"), std::string::npos) << out.str();
}

TEST_F(SysopTools, AnImportIntoAStoreTheEditorHasOpenIsRefusedNamingTheEditor) {
  FixtureStore store;
  store.products = {Product("A1", "Lamp", 12.5f, {1})};
  store.lines = {"A brass lamp."};
  WriteStore("SHOP", store);
  WriteFile("in.csv", "Reference,Price,Short Description,Line 1\r\nB2,1,Rug,Red\r\n");
  OpenInEditor("SHOP");
  EXPECT_EQ(Run({"-import", "shop", "in.csv"}), 1);
  EXPECT_NE(
      err.str().find("shopedit: SHOP not changed: the store SHOP is in use by shopedit (pid " +
                     std::to_string(getpid())),
      std::string::npos)
      << err.str();
}

TEST_F(SysopTools, AnExportTellsOfRowsThatWouldNotComeBackAndRefusesADamagedStore) {
  // Exit code 1 covers two outcomes. A line number past the data file stops the export with no
  // rows, while control characters or an oversized price are reported and the rows still come out.
  // The first store has no B2, so there it is the A1 check that proves nothing was written.
  struct Case {
    const char* name;
    FixtureStore store;
    const char* said;  // on standard error
    bool written;      // the CSV still comes out
  } cases[] = {
      {"line past the data file",
       {{Product("A1", "Lamp", 1, {1, 2})}, {"only one line"}},
       "product 1 (A1) has line 2 at 2, past the 1 lines of SHOP.DAT (shopedit -check SHOP",
       false},
      {"control byte",
       {{Product("A1", "La\x01mp", 1, {1}), Product("B2", "Rug", 2, {})}, {"a\x7F"}},
       "product 1 (A1): control characters in the short description, line 1; -import will not",
       true},
      {"price past the field",
       {{Product("A1", "Lamp", 400000, {}), Product("B2", "Rug", 2, {})}, {}},
       "product 1 (A1): the price 400000 is outside what the price field takes",
       true},
  };
  for (const Case& c : cases) {
    WriteStore("SHOP", c.store);
    EXPECT_EQ(Run({"-export", "shop"}), 1) << c.name;
    EXPECT_NE(err.str().find(c.said), std::string::npos) << c.name << ": " << err.str();
    EXPECT_EQ(out.str().find("B2,2.00,Rug") != std::string::npos, c.written) << c.name;
    EXPECT_EQ(out.str().find("A1,") != std::string::npos, c.written) << c.name;
  }
}

TEST_F(SysopTools, AnExportStandardOutputRefusesIsAFailure) {
  FixtureStore store;
  store.products = {Product("A1", "Lamp", 12.5f, {})};
  WriteStore("SHOP", store);
  std::ostringstream refusing;
  // With badbit set every insertion fails, which stands for an output that takes no data.
  refusing.setstate(std::ios::badbit);
  // This call bypasses Run to pass its own stream, so err is emptied by hand.
  err.str("");
  EXPECT_EQ(editor::RunSysopTool({"-export", "shop"}, refusing, err), 1);
  EXPECT_NE(err.str().find("could not be written to standard output"), std::string::npos);
}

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
  // The option is accepted in capitals too, and the file gets the same bytes as standard output
  // did.
  EXPECT_EQ(Run({"-EXPORT", "shop", "out.csv"}), 0);
  EXPECT_EQ(ReadFile("out.csv"), csv);
  EXPECT_EQ(Run({"-export", "none"}), 1);
  EXPECT_NE(err.str().find("no store NONE"), std::string::npos) << err.str();

  WriteFile("in.csv", csv + "B2,1,Rug,,,,,,,\r\nTOOLONG,1,x,,,,,,,\r\n");
  // One bad row stops the whole import, so the good A1 and B2 are not written either.
  EXPECT_EQ(Run({"-import", "new", "in.csv"}), 1);
  EXPECT_EQ(err.str(),
            "in.csv line 4: reference \"TOOLONG\" has 7 characters; 6 fit\n"
            "shopedit: NEW not changed: rows that the editor would not take (nothing written)\n");
  EXPECT_FALSE(FileThere("NEW.IDX"));
  // With -keep-going A1 and B2 are stored and TOOLONG is left out, yet the code stays 1 so that a
  // script notices the loss.
  EXPECT_EQ(Run({"-import", "-keep-going", "new", "in.csv"}), 1) << "written, with bad rows";
  EXPECT_EQ(out.str(), "NEW: 2 products imported, 1 bad row left out\n");
  // out.csv holds the same A1 that SHOP already has: appending accepts a repeated reference and
  // counts it as a new product.
  EXPECT_EQ(Run({"-import", "-append", "shop", "out.csv"}), 0);
  EXPECT_EQ(out.str(), "SHOP: 1 product imported after the 1 already there\n");
  EXPECT_EQ(Run({"-import", "shop", "missing.csv"}), 1);
  EXPECT_NE(err.str().find("File not found (DOS error 2): missing.csv"), std::string::npos);
  // The store written despite a bad row must still pass the check.
  EXPECT_EQ(Run({"-check", "new"}), 0);
}

}  // namespace
