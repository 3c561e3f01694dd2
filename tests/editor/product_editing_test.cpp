// The product editing session: stepping, edit, add with wrapping lines,
// find, delete, and the saving of description lines.
#include "editor/product_editing.h"

#include "editor/editor_screen.h"
#include "editor/editor_state.h"
#include "editor/field_input.h"
#include "editor/screen_text.h"
#include "editor_test_support.h"
#include "pc/dos.h"
#include "store/product_rules.h"

using namespace editor;

namespace {

// Runs product editing sessions from scripted keys on a small store and checks the outcome in the
// stored records, in editorState and on the screen with its pauses. Session boots, writes and
// opens the store, then edits until Q; Stored closes the editor's files and reads the store back,
// so anything that needs the open files has to come before it. Tests that resize a file or call
// SaveProductLines directly do these steps themselves, because the resizing belongs between
// writing and opening. The wrapping rule is also checked alone, on WrapOverflow.
class ProductEditing : public EditorTest {
 protected:
  // Opens the store as SHOP and runs a session with these keys, which must
  // end it (Q).
  void Session(const FixtureStore& store, const std::string& keys) {
    // Boot restarts the editor's state and the pause watch, so it has to come before the store is
    // opened. It also means that after several sessions PausesSeen holds the last one's pauses
    // only.
    Boot(keys);
    WriteStore("SHOP", store);
    OpenInEditor("SHOP");
    ShowStore();
    // OpenInEditor has set the current product to 1, so each session starts at the first product.
    EditProducts(editorState.currentProduct);
  }
  FixtureStore Stored() {
    StoreClose(editorState.files);
    return ReadStore("SHOP");
  }
};

// A product with five description lines, and a second one.
FixtureStore FiveLines() {
  // The first product uses data records 1 to 5 and leaves slots 6 and 7 at 0; the second uses
  // record 6. The next line appended is therefore record 7.
  FixtureStore store;
  store.products = {Product("A1", "Lamp", 12.5f, {1, 2, 3, 4, 5}), Product("B2", "Rug", 40, {6})};
  store.lines = {"line one", "line two", "line three", "line four", "line five", "rug line"};
  return store;
}

std::string Repeated(const std::string& key, int count) {
  std::string keys;
  for (int i = 0; i < count; ++i) keys += key;
  return keys;
}
std::string Backspaces(int count) {
  return Repeated("{BS}", count);
}
std::string Enters(int count) {
  return Repeated("{ENTER}", count);
}

TEST_F(ProductEditing, SavingAppendsTheSavedLinesEveryTime) {
  struct {
    // The number of lines to save. A product has seven line slots, so asking for 8 still appends
    // 7.
    int count;
    int appended;
  } cases[] = {{0, 0}, {2, 2}, {5, 5}, {7, 7}, {8, 7}};
  for (const auto& c : cases) {
    Boot();
    WriteStore("SHOP", FiveLines());
    OpenInEditor("SHOP");
    editorState.productBuffer = StoreReadProduct(editorState.files, 1);
    // All seven lines get text whatever the count, so a line saved beyond the count would show up
    // in the file.
    for (int k = 0; k < 7; ++k) editorState.descriptionLines[k] = "new " + std::to_string(k + 1);
    // The second save must append again instead of writing over the first one's records: with a
    // count of 2 the first save takes records 7 and 8, the second 9 and 10.
    for (int save = 0; save < 2; ++save) {
      long before = StoreLineCount(editorState.files);
      ASSERT_TRUE(SaveProductLines(c.count));
      EXPECT_EQ(StoreLineCount(editorState.files), before + c.appended) << c.count;
      const int16_t* numbers = editorState.productBuffer.lineNumbers;
      for (int k = 0; k < 7; ++k) {
        if (k < c.appended) {
          EXPECT_EQ(numbers[k], before + k + 1);
          EXPECT_EQ(StoreReadLine(editorState.files, numbers[k]),
                    Padded("new " + std::to_string(k + 1), 72));
        } else {
          // Slots past the count are left as they were read: with a count of 2, slot 3 still holds
          // 3 after both saves, and slots 6 and 7 still hold 0.
          EXPECT_EQ(numbers[k], k < 5 ? k + 1 : 0) << "line " << k + 1 << " keeps its old record";
        }
      }
    }
  }
}

TEST_F(ProductEditing, SavingRefusesLinesBeyondTheLastLineNumber) {
  Boot();
  FixtureStore store;
  store.products = {Product("A1", "Lamp", 1, {1})};
  WriteStore("SHOP", store);
  // A line record is 72 bytes. With 32766 of them in the file just one number is left, 32767, the
  // highest a 16-bit slot can hold.
  std::filesystem::resize_file(directory / "SHOP.DAT", 32766L * 72);
  OpenInEditor("SHOP");
  editorState.productBuffer = StoreReadProduct(editorState.files, 1);
  editorState.descriptionLines[0] = "fits";
  editorState.descriptionLines[1] = "does not";
  // Two lines would need record 32768, so neither is written, not even the one that fits, and slot
  // 1 keeps its old number.
  EXPECT_FALSE(SaveProductLines(2));
  EXPECT_EQ(StoreLineCount(editorState.files), 32766);
  EXPECT_EQ(editorState.productBuffer.lineNumbers[0], 1);
  EXPECT_TRUE(SaveProductLines(1));
  EXPECT_EQ(editorState.productBuffer.lineNumbers[0], 32767);
}

TEST_F(ProductEditing, EditBlankingLineThreeSavesTwoLinesAndKeepsTheRest) {
  const std::string keys = "E{ENTER}{ENTER}{ENTER}{ENTER}{ENTER}" + Backspaces(10) + "{ENTER}y";
  // The same keys work twice because slot 3 still points at its old record after the first save,
  // so the second edit meets "line three" again.
  Session(FiveLines(), keys + keys + "Q");
  FixtureStore after = Stored();
  ASSERT_EQ(after.lines.size(), 6u + 2 + 2) << "each save appends its lines";
  const int16_t* numbers = after.products[0].lineNumbers;
  // The second save's records: the first one took 7 and 8, which no slot points at any more.
  EXPECT_EQ(numbers[0], 9);
  EXPECT_EQ(numbers[1], 10);
  EXPECT_EQ(numbers[2], 3);
  EXPECT_EQ(numbers[4], 5);
  EXPECT_EQ(after.lines[8], Padded("line one", 72));
  EXPECT_EQ(after.lines[9], Padded("line two", 72));
  EXPECT_EQ(Cells(18, 5, 14), "line three") << "the old line 3 is still shown";
  EXPECT_EQ(after.products[1].lineNumbers[0], 6);
  const PauseSeen* question = PauseShowing(6, 30, "Would you like to Save your Changes?  Yes");
  ASSERT_NE(question, nullptr);
  // 2.5 seconds are exactly 160 of the watch's steps of 1/64 second, so the length can be compared
  // for equality.
  EXPECT_EQ(question->seconds, 2.5);
}

TEST_F(ProductEditing, EditKeepsTheTypedCaseAndTakesPricesTo300001) {
  FixtureStore store;
  store.products = {Product("A1", "Lamp", 12.5f)};
  // The refused 300002 makes the price field start again with its first text, "12.5", so the four
  // backspaces are needed a second time. The last four remove "Lamp".
  const std::string keys = "E{BS}{BS}ab12{ENTER}" + Backspaces(4) + "300002{ENTER}" +
                           Backspaces(4) + "300001{ENTER}" + Backspaces(4) + "Desk{ENTER}{ENTER}y";
  Session(store, keys + "Q");
  FixtureStore after = Stored();
  EXPECT_EQ(after.products[0].referenceId, "ab12  ");
  EXPECT_EQ(after.products[0].price, 300001);
  EXPECT_EQ(after.products[0].shortDescription, Padded("Desk", 54));
  EXPECT_TRUE(after.lines.empty()) << "no line typed, none written";
  EXPECT_EQ(Cells(13, 23, 30), "$300001 ");
}

// The price field starts with a text that gives the stored price back, so
// Enter keeps it: .0009851 is no 9.851001E-04, which the field refuses.
TEST_F(ProductEditing, EditKeepsAStoredPriceThroughEnter) {
  for (float price : {12.5f, .0009851f, .0019999f, 99999.99f}) {
    // The product has no description lines, so the fourth Enter falls on an empty first line and
    // ends the entry.
    Session({{Product("A1", "Lamp", price)}, {}}, "E{ENTER}{ENTER}{ENTER}{ENTER}yQ");
    EXPECT_EQ(Stored().products[0].price, price) << price;
  }
}

TEST_F(ProductEditing, EditAnsweredNoDropsTheChanges) {
  Session(FiveLines(), "E{BS}{BS}ZZ{ENTER}9{ENTER}{ENTER}new" + Enters(6) + "nQ");
  FixtureStore after = Stored();
  EXPECT_EQ(after.products[0].referenceId, "A1    ");
  EXPECT_EQ(after.products[0].price, 12.5f);
  EXPECT_EQ(after.lines.size(), 6u);
  // Answering no must also bring the stored record back into the buffer and onto the panel, not
  // just leave the files alone.
  EXPECT_EQ(editorState.productBuffer.referenceId, "A1    ");
  EXPECT_EQ(Cells(12, 71, 76), "A1    ");
}

// The keys of a case have to finish the line entry themselves, with Enter on an empty line or on
// line seven, because the test types the answer to the save question straight after them.
struct AddLinesCase {
  const char* name;
  std::string lineKeys;               // the description lines as typed
  std::vector<std::string> expected;  // the lines stored
  int tones;
};

TEST_F(ProductEditing, AddEntersLinesWithWrappingAndSteppingBack) {
  const std::string b64(64, 'b'), a59(59, 'a');
  // In the first case 64 letters, a blank and seven more letters fill the 72 columns, so the d
  // overflows. The line is split after the blank in column 65 and "cccccccd" moves down, where the
  // e is added to it. In the second case the blank is in column 60, too early to split at, so z
  // moves alone.
  const AddLinesCase cases[] = {
      {"wrap at the last blank after column 60",
       "first{ENTER}" + b64 + " cccccccde{ENTER}{ENTER}",
       {"first", b64 + " ", "cccccccde"},
       0},
      {"no blank after column 60: only the key moves",
       a59 + " " + std::string(12, 'b') + "z{ENTER}{ENTER}",
       {a59 + " " + std::string(12, 'b'), "z"},
       0},
      {"a typed blank that does not fit ends the line",
       std::string(72, 'q') + " next{ENTER}{ENTER}",
       {std::string(72, 'q'), "next"},
       0},
      {"backspace on an empty line goes back to the line before",
       "one{ENTER}two{ENTER}{BS}!{ENTER}{ENTER}",
       {"one", "two!"},
       0},
      {"backspace on an empty first line is ignored", "{BS}one{ENTER}{ENTER}", {"one"}, 0},
      {"stepping back into a full line wraps again",
       "one{ENTER}" + std::string(72, 'w') + "{ENTER}{BS}x{ENTER}{ENTER}",
       {"one", std::string(72, 'w'), "x"},
       0},
      {"the seventh line never wraps",
       "1{ENTER}2{ENTER}3{ENTER}4{ENTER}5{ENTER}6{ENTER}" + std::string(72, 's') + "t{ENTER}",
       {"1", "2", "3", "4", "5", "6", std::string(72, 's')},
       1},
  };
  for (const AddLinesCase& c : cases) {
    FixtureStore store;
    store.products = {Product("X1", "Old", 1)};
    Session(store, "Aab{ENTER}5{ENTER}Chair{ENTER}" + c.lineKeys + "yQ");
    FixtureStore after = Stored();
    ASSERT_EQ(after.products.size(), 2u) << c.name;
    const StoreIndexRecord& added = after.products[1];
    EXPECT_EQ(added.referenceId, "AB    ") << "upper-cased";
    EXPECT_EQ(added.price, 5);
    ASSERT_EQ(after.lines.size(), c.expected.size()) << c.name;
    // The store starts without lines, so the new product's slot numbers and the data record
    // numbers run together from 1.
    for (size_t k = 0; k < 7; ++k) {
      if (k < c.expected.size()) {
        EXPECT_EQ(added.lineNumbers[k], static_cast<int16_t>(k + 1)) << c.name;
        EXPECT_EQ(after.lines[k], Padded(c.expected[k], 72)) << c.name << " line " << k + 1;
      } else {
        EXPECT_EQ(added.lineNumbers[k], 0) << c.name;
      }
    }
    int tones = 0;
    for (const PauseSeen& pause : PausesSeen()) tones += pause.speakerOn;
    EXPECT_EQ(tones, c.tones) << c.name;
    EXPECT_EQ(editorState.currentProduct, 2);
    EXPECT_EQ(editorState.totalProducts, 2);
  }
}

TEST_F(ProductEditing, WrappedLineIsRedrawnWithoutTheMovedWords) {
  FixtureStore store;
  const std::string b64(64, 'b');
  // The screen as the save question is asked.
  Session(store, "AX{ENTER}1{ENTER}S{ENTER}" + b64 + " cccccccd{ENTER}{ENTER}yQ");
  // The pause begins once the question is answered, which is why the text looked for includes the
  // "Yes".
  const PauseSeen* question = PauseShowing(6, 30, "Would you like to Save this Record?  Yes");
  ASSERT_NE(question, nullptr);
  // Index 15 is screen row 16 and offset 4 is column 5. The 73 cells are the 72 of the line and
  // one more; the nine blanks show that the seven letters typed there before the wrap are gone.
  EXPECT_EQ(question->rows[15].substr(4, 73), b64 + std::string(9, ' '));
  EXPECT_EQ(question->rows[16].substr(4, 9), "cccccccd ");
}

TEST_F(ProductEditing, AddPriceStopsAt30001) {
  // Adding has a lower price limit than editing, which takes 300001. The refused 30002 needs no
  // backspaces here, as a new product's price field starts again empty.
  Session(FixtureStore{}, "AP1{ENTER}30002{ENTER}30001{ENTER}Pen{ENTER}{ENTER}yQ");
  FixtureStore after = Stored();
  ASSERT_EQ(after.products.size(), 1u);
  EXPECT_EQ(after.products[0].price, 30001);
  EXPECT_TRUE(after.lines.empty()) << "an empty first line writes no data record";
  for (int16_t number : after.products[0].lineNumbers) EXPECT_EQ(number, 0);
  EXPECT_EQ(editorState.currentProduct, 1);
  EXPECT_EQ(Cells(12, 22, 23), " 1");
}

TEST_F(ProductEditing, AddAnsweredNoOnAnEmptyStoreShowsNothing) {
  // A description line is typed as well, to show that nothing reaches the data file before the
  // answer.
  Session(FixtureStore{}, "AP1{ENTER}3{ENTER}Pen{ENTER}a line{ENTER}{ENTER}nQ");
  // With no product to go back to, the current product becomes 0, although a session on an empty
  // store starts with 1.
  EXPECT_EQ(editorState.currentProduct, 0);
  EXPECT_EQ(editorState.totalProducts, 0);
  FixtureStore after = Stored();
  EXPECT_TRUE(after.products.empty());
  EXPECT_TRUE(after.lines.empty());
  EXPECT_EQ(Cells(12, 22, 30), std::string(9, ' '));
  EXPECT_EQ(Cells(16, 5, 10), std::string(6, ' '));
}

TEST_F(ProductEditing, EmptyStoreIgnoresPreviousNextEditAndDelete) {
  // If E opened its fields, the D and Q after it would be typed into them and the session would
  // not end.
  Session(FixtureStore{}, "PNEDQ");
  EXPECT_TRUE(PausesSeen().empty()) << "no question was asked";
  EXPECT_EQ(editorState.currentProduct, 1);
  FixtureStore after = Stored();
  EXPECT_TRUE(after.products.empty());
}

TEST_F(ProductEditing, PreviousAndNextStopAtTheEnds) {
  FixtureStore store;
  store.products = {Product("A", "a", 1), Product("B", "b", 2), Product("C", "c", 3)};
  struct {
    const char* keys;
    int16_t product;
    const char* shown;
  } cases[] = {{"PQ", 1, "A"}, {"NQ", 2, "B"}, {"NNNNQ", 3, "C"}, {"NNNPQ", 2, "B"}};
  for (const auto& c : cases) {
    Session(store, c.keys);
    EXPECT_EQ(editorState.currentProduct, c.product) << c.keys;
    EXPECT_EQ(Cells(12, 71, 71), c.shown) << c.keys;
  }
}

TEST_F(ProductEditing, FindIgnoresCaseAndTrailingBlanks) {
  FixtureStore store;
  // Products 2 and 4 have the same reference apart from case. The search starts with product 4 on
  // show, so landing on 2 proves that it looks from the first record on; "zz" matches nothing and
  // stays at 4.
  store.products = {Product("A1", "a", 1), Product("ab", "b", 2), Product("******", "<Deleted>", 3),
                    Product("AB", "c", 4)};
  struct {
    const char* search;
    int16_t product;
  } cases[] = {{"ab", 2}, {"AB", 2}, {"a1", 1}, {"zz", 4}, {"", 4}, {"******", 3}, {"ab ", 4}};
  for (const auto& c : cases) {
    Session(store, std::string("NNNF") + c.search + "{ENTER}Q");
    EXPECT_EQ(editorState.currentProduct, c.product) << c.search;
    EXPECT_EQ(Cells(12, 71, 76), store.products[static_cast<size_t>(c.product - 1)].referenceId)
        << c.search;
    EXPECT_EQ(Cells(6, 30, 79), std::string(50, ' ')) << "the message area is cleared";
  }
}

TEST_F(ProductEditing, DeleteMarksTheRecordAndKeepsItsPriceAndLines) {
  const FixtureStore before = FiveLines();
  struct {
    // After y the advice to sort waits for a key, and a function key will do. In the last case x
    // ends that wait and the menu ignores the Enter after it.
    const char* keys;
    int deleted;  // the product marked, 0 for none
  } cases[] = {
      {"NDy{F1}Q", 2},
      {"NDnQ", 0},
      // A search that finds nothing leaves another product in the buffer.
      {"Fzz{ENTER}Dyx{ENTER}Q", 1},
  };
  for (const auto& c : cases) {
    Session(before, c.keys);
    FixtureStore after = Stored();
    ASSERT_EQ(after.products.size(), 2u) << "the count does not change";
    for (int n = 1; n <= 2; ++n) {
      const StoreIndexRecord& product = after.products[static_cast<size_t>(n - 1)];
      const StoreIndexRecord& old = before.products[static_cast<size_t>(n - 1)];
      bool marked = n == c.deleted;
      // Deleting overwrites just the reference and the short description; the record keeps its
      // place, so the other products keep their numbers.
      EXPECT_EQ(product.referenceId, marked ? "******" : old.referenceId) << c.keys << n;
      EXPECT_EQ(product.shortDescription, marked ? Padded("<Deleted>", 54) : old.shortDescription);
      EXPECT_EQ(product.price, old.price) << c.keys << n;
      for (int k = 0; k < 7; ++k) EXPECT_EQ(product.lineNumbers[k], old.lineNumbers[k]) << c.keys;
    }
    if (c.deleted) {
      EXPECT_EQ(Cells(12, 71, 76), "******") << "the marked product is shown";
    }
  }
  // Looks at the last case's session, as every Boot clears the pauses seen.
  const PauseSeen* question = PauseShowing(6, 30, "Delete this Record?  Yes");
  ASSERT_NE(question, nullptr);
  EXPECT_EQ(question->seconds, 2.5);
}

TEST_F(ProductEditing, DeleteTellsToSortAndWaitsForAKey) {
  // The keys run out at the wait, which ends the program: the screen then
  // shows what the sysop reads there.
  EXPECT_THROW(Session(FiveLines(), "Dy"), pc::ProgramEnd);
  EXPECT_EQ(Cells(5, 34, 72), "When you are finished Deleting records,");
  EXPECT_EQ(Cells(6, 34, 72), "you should Sort/Pack your Store files. ");
  EXPECT_EQ(Cells(7, 34, 74), "Failure to do so will not hurt your store");
  EXPECT_EQ(Cells(8, 34, 69), "files however.        <Hit any Key> ");
  EXPECT_EQ(EditorAttributeAt(5, 34), 0x0C);
}

TEST_F(ProductEditing, FullStoreRefusesToSaveAndSaysSo) {
  FixtureStore store;
  store.products = {Product("A1", "Lamp", 1, {1})};
  store.lines = {"old line"};
  Boot("E{ENTER}{ENTER}{ENTER}{ENTER}more{ENTER}{ENTER}yQ");
  WriteStore("SHOP", store);
  // Room for one more line only, so saving two is refused. The file is stretched after it is
  // written and before the editor opens it.
  std::filesystem::resize_file(directory / "SHOP.DAT", 32766L * 72);
  OpenInEditor("SHOP");
  ShowStore();
  EditProducts(editorState.currentProduct);
  const PauseSeen* refusal = PauseShowing(6, 30, "The Data File is Full! Not Saved.");
  ASSERT_NE(refusal, nullptr);
  // Screen row 7 from column 30, right under the first line of the message.
  EXPECT_EQ(refusal->rows[6].substr(29, 33), "Sort/Pack the Store to make room.");
  EXPECT_EQ(refusal->seconds, 4.5);
  EXPECT_EQ(StoreLineCount(editorState.files), 32766);
  EXPECT_EQ(StoreReadProduct(editorState.files, 1).lineNumbers[1], 0);

  Boot("AQ");
  WriteStore("FULL", FixtureStore{});
  // An index record is 82 bytes, and 32767 products are as many as a 16-bit product number can
  // count. The refusal comes before any field is opened, so the Q after A is read as a command.
  std::filesystem::resize_file(directory / "FULL.IDX", 32767L * 82);
  OpenInEditor("FULL");
  EditProducts(editorState.currentProduct);
  ASSERT_NE(PauseShowing(6, 30, "The Index File is Full!"), nullptr);
  EXPECT_EQ(StoreProductCount(editorState.files), 32767);
}

TEST_F(ProductEditing, CommandLinesWhileEditingAndTheNoticeAfter) {
  // The pause after the answer n is the only one in the session, and it catches the command lines
  // in rows 24 and 25 while editing is still going on.
  Session(FiveLines(), "Dn{ENTER}Q");
  ASSERT_EQ(PausesSeen().size(), 1u);
  EXPECT_EQ(PausesSeen()[0].rows[23],
            "    A]dd Product      E]dit Product     D]elete Product       S]ort Products    ");
  EXPECT_EQ(PausesSeen()[0].rows[24],
            "    F]ind Product     N]ext Product     P]revious Product     Q]uit Editing     ");
  // Quitting clears the upper command line and puts the notice bar back over the lower one.
  EXPECT_EQ(Row(24), std::string(80, ' '));
  EXPECT_EQ(EditorAttributeAt(24, 1), 0x07);
  EXPECT_EQ(Cells(25, 18, 17 + static_cast<int>(std::string(kMakersNotice).size())), kMakersNotice);
  EXPECT_EQ(EditorAttributeAt(25, 80), 0x34);
}

TEST_F(ProductEditing, OverflowSplitsAtTheLastBlankAfterColumn60) {
  // Each line is 73 characters, one more than fits. A blank in column 61 is the earliest to split
  // at; with one in column 60 the line is cut after 72 characters instead. The blank split at
  // stays with the kept part, so when it is the 73rd character the kept part is 73 long and
  // nothing moves.
  struct {
    std::string line;
    std::string kept, moved;
  } cases[] = {
      {std::string(64, 'b') + " " + std::string(7, 'c') + "d", std::string(64, 'b') + " ",
       std::string(7, 'c') + "d"},
      {std::string(60, 'a') + " " + std::string(12, 'b'), std::string(60, 'a') + " ",
       std::string(12, 'b')},
      {std::string(59, 'a') + " " + std::string(13, 'b'),
       std::string(59, 'a') + " " + std::string(12, 'b'), "b"},
      {std::string(73, 'x'), std::string(72, 'x'), "x"},
      {std::string(72, 'x') + " ", std::string(72, 'x') + " ", ""},
  };
  for (const auto& c : cases) {
    WrappedLine wrapped = WrapOverflow(c.line);
    EXPECT_EQ(wrapped.kept, c.kept) << c.line;
    EXPECT_EQ(wrapped.moved, c.moved) << c.line;
  }
}

}  // namespace
