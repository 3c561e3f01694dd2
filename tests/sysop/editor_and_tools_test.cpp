// The catalogue tools beside the full-screen editor: the import wraps a
// description as the editor's Add wraps the same text typed in, and refuses
// a store the editor has open, naming it.
#include <unistd.h>

#include <random>
#include <sstream>

#include "catalogue/store_import.h"
#include "catalogue/sysop_tools.h"
#include "editor/editor_screen.h"
#include "editor/editor_state.h"
#include "editor/product_editing.h"
#include "pc/file_locks.h"
#include "store/product_rules.h"
#include "tests/catalogue/sysop_tool_fixture.h"
#include "tests/editor/editor_test_support.h"

using namespace editor;

namespace {

const std::string kHeader = "Reference,Price,Short Description,Line 1,Line 2,Line 3\r\n";

using StoreImport = EditorTest;

// What the editor's Add stores for the same text typed in, line ends as
// Enter: the import's wrap must give the very same lines.
TEST_F(StoreImport, DescriptionsWrapAsTheEditorWrapsTypedLines) {
  std::mt19937 random(14);
  int compared = 0;
  for (int round = 0; round < 12; ++round) {
    std::string text;
    while (text.size() < 300) {
      std::string word(1 + random() % (round < 6 ? 12 : 30),
                       static_cast<char>('a' + random() % 26));
      text += word + (random() % 9 == 0 ? "  " : " ");
      if (random() % 17 == 0 && text.back() == ' ') text.back() = '\n';
    }
    std::vector<std::string> wrapped = store::WrapDescription(text);
    if (wrapped.size() > 6) continue;  // the editor's seventh line does not wrap
    ++compared;
    std::string keys;
    for (char c : text) keys += c == '\n' ? std::string("{ENTER}") : std::string(1, c);
    Boot("AX{ENTER}1{ENTER}S{ENTER}" + keys + "{ENTER}{ENTER}yQ");
    WriteStore("SHOP", {});
    OpenInEditor("SHOP");
    ShowStore();
    EditProducts(editorState.currentProduct);
    StoreClose(editorState.files);
    FixtureStore typed = ReadStore("SHOP");
    ASSERT_EQ(typed.products.size(), 1u);
    std::vector<std::string> expected;
    for (const std::string& line : wrapped) expected.push_back(Padded(line, 72));
    EXPECT_EQ(typed.lines, expected) << "round " << round << ": " << text;
  }
  EXPECT_GE(compared, 8);
  // Line ends start lines, empty lines keep their places, trailing ones go.
  EXPECT_EQ(store::WrapDescription("one\n\nthree  \n\n"),
            (std::vector<std::string>{"one", "", "three"}));
  EXPECT_EQ(store::WrapDescription(std::string(80, 'x')),
            (std::vector<std::string>{std::string(72, 'x'), std::string(8, 'x')}));
}

TEST_F(StoreImport, AStoreAnotherProgramWritesIsNotImportedInto) {
  FixtureStore old;
  old.products = {Product("OLD1", "Old lamp", 3.5f, {1, 2}), Product("OLD2", "Old rug", 9, {3})};
  old.lines = {"old line one", "old line two", "rug line"};
  WriteStore("SHOP", old);
  const std::string before = ReadFile("SHOP.IDX") + "|" + ReadFile("SHOP.DAT");
  OpenInEditor("SHOP");  // the editor holds the store
  catalogue::ImportReport report = catalogue::ImportStore("SHOP", kHeader + "N1,1,One,a,,\r\n", {});
  EXPECT_FALSE(report.written);
  EXPECT_EQ(report.failure, "the store SHOP is in use by shopedit (" + pc::ProgramIdentity() + ")");
  EXPECT_EQ(ReadFile("SHOP.IDX") + "|" + ReadFile("SHOP.DAT"), before);
  editor::ResetState();  // the editor is left
  report = catalogue::ImportStore("SHOP", kHeader + "N1,1,One,a,,\r\n", {});
  EXPECT_TRUE(report.written) << report.failure;
}

using SysopTools = SysopToolFixture<EditorTest>;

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

}  // namespace
