// Start-up, the main command loop and store selection.
#include "editor/store_selection.h"

#include "editor/editor_screen.h"
#include "editor/screen_text.h"
#include "editor_test_support.h"
#include "pc/dos_files.h"

using namespace editor;

namespace {

// Runs the whole editor on scripted keys and checks what happens as stores are named, opened,
// created, refused and closed. A typical test prepares store files, boots with a key script, runs
// the program with a command-line tail, then examines the recorded pauses, which carry the seconds
// asked for and the screen rows. PauseShowing counts rows and columns from 1 while rows and substr
// count from 0, so a message at (6, 30) is found in rows[5] from 29.
class StoreSelection : public EditorTest {
 protected:
  // A store of three products, shown from its second one.
  void WriteThreeProducts(const std::string& name) {
    FixtureStore store;
    // The numbers in braces point into the lines below, counted from 1: A1 uses "line one", B2
    // "line two", and C3 has no lines.
    store.products = {Product("A1", "One", 1, {1}), Product("B2", "Two", 2, {2}),
                      Product("C3", "Three", 3)};
    store.lines = {"line one", "line two"};
    WriteStore(name, store);
  }
};

TEST_F(StoreSelection, ExistenceTestRemovesEmptyFiles) {
  struct {
    const char* content;  // nullptr: no file
    bool exists;
  } cases[] = {{nullptr, false}, {"", false}, {"x", true}, {"12345", true}};
  for (const auto& c : cases) {
    // An empty string is not nullptr, so the second case does write a file, of zero bytes, which
    // the existence test must then delete.
    if (c.content) WriteFile("SHOP.IDX", c.content);
    EXPECT_EQ(StoreFileExists("shop.idx"), c.exists) << (c.content ? c.content : "none");
    EXPECT_EQ(FileThere("SHOP.IDX") || FileThere("shop.idx"), c.exists);
    if (c.exists) {
      EXPECT_EQ(ReadFile("SHOP.IDX"), c.content);
    }
    // Removing a file that is already gone is no error, so this also serves the cases that leave
    // none, and the next case starts afresh.
    std::filesystem::remove(directory / "SHOP.IDX");
  }
}

TEST_F(StoreSelection, NoStoreAtStartAndEditRefused) {
  Boot("E{ESC}");
  EXPECT_EQ(RunEditorProgram(""), 0);
  const PauseSeen* refusal = PauseShowing(6, 30, "You must open a Store First!");
  ASSERT_NE(refusal, nullptr);
  EXPECT_EQ(refusal->seconds, 3.5);
  EXPECT_EQ(refusal->rows[1].substr(50, 6), "<NONE>");
  EXPECT_EQ(refusal->rows[2].substr(49, 3), " 0 ");
  EXPECT_EQ(refusal->rows[24].substr(17, std::string(kMakersNotice).size()), kMakersNotice);
  EXPECT_EQ(PausesSeen().size(), 1u) << "Esc quits without a question";
  EXPECT_EQ(Row(1), std::string(80, ' ')) << "the screen is cleared at the end";
}

TEST_F(StoreSelection, CommandLineNameIsUsedUpperCasedAsItIs) {
  // Leading spaces are dropped, but a dash, a dot or 13 characters pass: my-store.x1 makes
  // MY-STORE.X1.IDX. A name typed at the O prompt is held to stricter rules, as AB-C shows further
  // down.
  struct {
    const char* tail;
    std::string name;
  } cases[] = {
      {"  books", "BOOKS"}, {"my-store.x1", "MY-STORE.X1"}, {"LongStoreName", "LONGSTORENAME"}};
  for (const auto& c : cases) {
    Boot("y{ESC}");
    EXPECT_EQ(RunEditorProgram(c.tail), 0);
    const PauseSeen* question =
        PauseShowing(6, 30, "[" + c.name + "] Store does not Exist, Create? Yes");
    ASSERT_NE(question, nullptr) << c.tail;
    EXPECT_EQ(question->seconds, 2.5);
    EXPECT_TRUE(FileThere(c.name + ".IDX")) << c.tail;
    EXPECT_TRUE(FileThere(c.name + ".DAT")) << c.tail;
    EXPECT_EQ(ReadFile(c.name + ".IDX"), "");
  }
}

TEST_F(StoreSelection, EmptyIndexWithoutDataIsTakenForMissing) {
  WriteFile("SHOP.IDX", "");
  // O takes the name, n declines to create the store, E is then refused for want of one, and Esc
  // quits.
  Boot("Oshop{ENTER}nE{ESC}");
  EXPECT_EQ(RunEditorProgram(""), 0);
  ASSERT_NE(PauseShowing(6, 30, "[SHOP] Store does not Exist, Create? No"), nullptr);
  ASSERT_NE(PauseShowing(6, 30, "You must open a Store First!"), nullptr);
  EXPECT_FALSE(FileThere("SHOP.IDX"));
  EXPECT_FALSE(FileThere("SHOP.DAT"));
}

TEST_F(StoreSelection, DamagedStoreIsRefused) {
  struct {
    // The last case differs from the empty index above only by one byte of data, and that makes it
    // damage instead of a missing store: no offer to create it, and nothing deleted.
    size_t indexBytes, dataBytes;
  } cases[] = {{83, 0}, {82, 73}, {100, 144}, {0, 1}};
  for (const auto& c : cases) {
    Boot("Oshop{ENTER}E{ESC}");
    WriteFile("SHOP.IDX", std::string(c.indexBytes, 'i'));
    WriteFile("SHOP.DAT", std::string(c.dataBytes, 'd'));
    EXPECT_EQ(RunEditorProgram(""), 0);
    const PauseSeen* damage = PauseShowing(6, 30, "Data and/or Index File Corrupted. ");
    ASSERT_NE(damage, nullptr) << c.indexBytes << " " << c.dataBytes;
    EXPECT_EQ(damage->rows[6].substr(29, 23), "Cannot Load this Store!");
    EXPECT_EQ(damage->seconds, 4.5);
    ASSERT_NE(PauseShowing(6, 30, "You must open a Store First!"), nullptr);
    EXPECT_EQ(ReadFile("SHOP.IDX").size(), c.indexBytes) << "the files stay as they were";
    EXPECT_EQ(ReadFile("SHOP.DAT").size(), c.dataBytes);
  }
}

TEST_F(StoreSelection, RefusedNameKeepsTheOpenStore) {
  WriteThreeProducts("SHOP");
  Boot("OAB-C{ENTER}EQQy");
  EXPECT_EQ(RunEditorProgram("shop"), 0);
  // E raises no refusal, which shows that SHOP is still open after the bad name. The only pause
  // left is the one for quitting.
  EXPECT_EQ(PauseShowing(6, 30, "You must open a Store First!"), nullptr);
  ASSERT_EQ(PausesSeen().size(), 1u);
  const PauseSeen& quit = PausesSeen()[0];
  EXPECT_EQ(quit.rows[1].substr(50, 8), "AB-C    ") << "the typed name stays visible";
  EXPECT_EQ(quit.rows[2].substr(49, 3), " 3 ");
  EXPECT_EQ(quit.rows[11].substr(70, 6), "A1    ");
}

TEST_F(StoreSelection, DecliningToCreateLeavesNoStoreAndNoCount) {
  WriteThreeProducts("SHOP");
  // Unlike a refused name, a declined creation closes the store that was open. Q still asks its
  // question with no store open, where Esc does not.
  Boot("ONEW{ENTER}nQy");
  EXPECT_EQ(RunEditorProgram("shop"), 0);
  const PauseSeen* quit = PauseShowing(6, 30, "Quit Shopwick Editor? Yes");
  ASSERT_NE(quit, nullptr);
  EXPECT_EQ(quit->seconds, 1.5);
  EXPECT_EQ(quit->rows[1].substr(50, 6), "<NONE>");
  EXPECT_EQ(quit->rows[2].substr(49, 3), " 0 ");
  EXPECT_EQ(quit->rows[11].substr(21, 7), std::string(7, ' ')) << "no product shown";
}

TEST_F(StoreSelection, QuitAsksFirst) {
  WriteThreeProducts("SHOP");
  Boot("QnQy");
  EXPECT_EQ(RunEditorProgram("SHOP"), 0);
  ASSERT_EQ(PausesSeen().size(), 2u);
  EXPECT_EQ(PausesSeen()[0].rows[5].substr(29, 24), "Quit Shopwick Editor? No");
  // The text is 25 characters long, so the 25 spaces fill the 50 compared and would expose remains
  // of an earlier message.
  EXPECT_EQ(PausesSeen()[1].rows[5].substr(29, 50),
            "Quit Shopwick Editor? Yes" + std::string(25, ' '))
      << "the message area was cleared after the first answer";
  EXPECT_FALSE(pc::FileIsOpen(1));
  EXPECT_FALSE(pc::FileIsOpen(2));
}

TEST_F(StoreSelection, OpeningAnotherStoreShowsItsFirstProduct) {
  WriteThreeProducts("SHOP");
  FixtureStore other;
  other.products = {Product("Z9", "Zed", 9)};
  WriteStore("OTHER", other);
  Boot("Oother{ENTER}Qy");
  EXPECT_EQ(RunEditorProgram("SHOP"), 0);
  ASSERT_EQ(PausesSeen().size(), 1u);
  EXPECT_EQ(PausesSeen()[0].rows[1].substr(50, 6), "OTHER ");
  // Z9 has to replace A1, which SHOP showed from the command line.
  EXPECT_EQ(PausesSeen()[0].rows[11].substr(70, 6), "Z9    ");
  EXPECT_EQ(PausesSeen()[0].rows[12].substr(22, 2), "$9");
}

}  // namespace
