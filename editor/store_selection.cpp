// Start-up, the main command loop and store selection.
#include "editor/store_selection.h"

#include "editor/editor_screen.h"
#include "editor/editor_state.h"
#include "editor/field_input.h"
#include "editor/product_editing.h"
#include "editor/screen_text.h"
#include "pc/dos.h"
#include "pc/dos_files.h"
#include "store/product_rules.h"
#include "text/upper_case.h"

namespace editor {

using namespace store;
using namespace text;

namespace {

// Goes by the name in the editor's state, not by the file handles. Whatever gives up on a store
// must therefore set `currentStore` back to kNoStore.
bool NoStoreOpen() {
  return editorState.currentStore == kNoStore;
}

// The writer's hold is ended even when no files are open, since BecomeWriter takes it before
// StoreOpen runs.
void CloseStoreFiles() {
  if (StoreIsOpen(editorState.files)) StoreClose(editorState.files);
  StoreWriterEnd(editorState.writer);
}

// Becomes the store's writer; false, having said who is, when another
// program already is. A folder where the lock file cannot be made is one
// where no replace can be made either: the store opens without the lock.
bool BecomeWriter() {
  std::string holder;
  try {
    if (StoreWriterBegin(editorState.currentStore, "shopedit", editorState.writer, holder))
      return true;
  } catch (const pc::DosError& error) {
    // Access denied is the one error taken as "no lock possible here"; any other goes on to the
    // caller.
    if (error.code == pc::kDosAccessDenied) return true;
    throw;
  }
  EditorColor(12, 0);
  ClearMessageArea();
  const std::string text = "In use by " + holder;
  // Cut to the message area. Both edge columns are usable, hence the + 1: columns 30 to 79 would
  // hold 50 characters.
  EditorPrintAt(6, kMessageColumn, text.substr(0, kMessageRight - kMessageColumn + 1));
  EditorPrintAt(7, kMessageColumn, "Cannot Load this Store!");
  editorState.currentStore = kNoStore;
  editorState.totalProducts = 0;
  MessageWait(4);
  ClearMessageArea();
  return false;
}

void OpenStoreCommand() {
  std::string name;
  if (!InputStoreName(2, 51, name)) return;  // refused: the open store stays
  // The old store is closed and its lock given up before the new name is set. OpenCurrentStore
  // takes the name from the state.
  CloseStoreFiles();
  editorState.currentStore = name;
  OpenCurrentStore();
}

void EditCommand() {
  if (NoStoreOpen()) {
    EditorColor(12, 0);
    EditorPrintAt(6, kMessageColumn, "You must open a Store First!");
    MessageWait(3);
    ClearMessageArea();
    return;
  }
  if (editorState.totalProducts > 0) {
    // 0 means that no product has been chosen yet. A store without products skips this and goes to
    // EditProducts with nothing shown.
    if (editorState.currentProduct == 0) editorState.currentProduct = 1;
    ShowProduct(editorState.currentProduct);
  }
  EditProducts(editorState.currentProduct);
}

void QuitCommand() {
  EditorColor(12, 0);
  EditorPrintAt(6, kMessageColumn, "Quit Shopwick Editor? ");
  bool yes = AskYesNo(6, 52);
  MessageWait(1);
  if (yes) QuitEditor();
  ClearMessageArea();
}

}  // namespace

// The command loop has no way out of its own: the program ends through QuitEditor, so no value is
// ever returned.
int RunEditor(const std::string& commandTail) {
  EditorTextWindow(1, 25);
  EditorColor(7, 0);
  EditorClearScreen();
  // Only leading blanks are dropped, so "  abc" gives "ABC". A tail of nothing but blanks starts
  // the editor without a store.
  size_t start = commandTail.find_first_not_of(' ');
  std::string name = start == std::string::npos ? "" : UpperCase(commandTail.substr(start));
  editorState.currentStore = name.empty() ? kNoStore : name;
  DrawEditorScreen();
  DrawNoticeBar();
  EditorColor(7, 0);
  if (!NoStoreOpen()) {
    ShowStore();
    OpenCurrentStore();
  }
  ShowStore();
  for (;;) {
    switch (GetCommandKey(kCommandRow, kCommandColumn, std::string("OEQ") + kEscKey)) {
      case kEscKey:
        // There is no break here because QuitEditor ends in pc::Exit. If it ever returned, control
        // would run on into the O command.
        QuitEditor();
      case 'O':
        OpenStoreCommand();
        break;
      case 'E':
        EditCommand();
        break;
      case 'Q':
        QuitCommand();
        break;
    }
  }
}

// A file counts as existing only when it holds at least one byte. An empty one is deleted, so the
// question can change the directory. The handle is closed before the delete.
bool StoreFileExists(const std::string& fileName) {
  int handle = pc::FileOpen(fileName, pc::FileMode::Random, 1);
  long length = pc::FileLength(handle);
  pc::FileClose(handle);
  if (length > 0) return true;
  pc::FileDelete(fileName);
  return false;
}

// Opens the store named in the state. If another program holds it or a file length is wrong,
// `currentStore` is kNoStore on return and the product count is 0; callers find out through
// NoStoreOpen.
void OpenStore() {
  CloseStoreFiles();
  if (!BecomeWriter()) return;
  StoreOpen(editorState.currentStore, editorState.files);
  editorState.totalProducts = StoreProductCount(editorState.files);
  if (StoreLengthsValid(editorState.files)) return;
  EditorColor(12, 0);
  ClearMessageArea();
  EditorPrintAt(6, kMessageColumn, "Data and/or Index File Corrupted. ");
  EditorPrintAt(7, kMessageColumn, "Cannot Load this Store!");
  editorState.currentStore = kNoStore;
  editorState.totalProducts = 0;
  MessageWait(4);
  ClearMessageArea();
  // Gives up the writer's lock as well as the files, so a store refused for its lengths does not
  // stay locked.
  CloseStoreFiles();
}

void OpenCurrentStore() {
  // Both files are looked at in separate statements, so an empty one is removed even when the
  // other exists. One file with contents is enough to open the store; the question about creating
  // it comes only when neither has any.
  bool indexExists = StoreFileExists(editorState.currentStore + ".IDX");
  bool dataExists = StoreFileExists(editorState.currentStore + ".DAT");
  if (indexExists || dataExists) {
    editorState.currentProduct = 1;
    OpenStore();
    if (!NoStoreOpen()) ShowStore();
    return;
  }
  ClearMessageArea();
  EditorColor(12, 0);
  EditorPrintAt(6, kMessageColumn,
                "[" + editorState.currentStore + "] Store does not Exist, Create? ");
  EditorColor(14, 0);
  // The answer is read where the question ended, as its length varies with the store name.
  bool yes = AskYesNo(EditorCursorRow(), EditorCursorColumn());
  MessageWait(2);
  if (yes) {
    OpenStore();
  } else {
    // No store is open now, so none of its products can be counted or shown.
    editorState.currentStore = kNoStore;
    editorState.totalProducts = 0;
  }
  ShowStore();
}

// False means a typed name that IsStoreName refuses, and `name` is then left untouched. An empty
// entry is not refused: it returns true with an empty name.
bool InputStoreName(int row, int column, std::string& name) {
  std::string typed = UpperCase(InputField(row, column, 8, ""));
  if (!typed.empty() && !IsStoreName(typed)) return false;
  name = typed;
  return true;
}

// The store is closed first, because pc::Exit ends the program. The text window is set to all 25
// rows so that the clear covers the whole screen.
void QuitEditor() {
  CloseStoreFiles();
  EditorTextWindow(1, 25);
  EditorClearScreen();
  pc::Exit(0);
}

}  // namespace editor
