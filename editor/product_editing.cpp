// The product editing session. Every product read or written passes through
// the editor's one product buffer; a save appends the description lines
// anew at the end of the data file and rewrites only the product's own
// index record.
#include "editor/product_editing.h"

#include <algorithm>

#include "editor/editor_screen.h"
#include "editor/editor_state.h"
#include "editor/field_input.h"
#include "editor/screen_text.h"
#include "editor/sort_pack.h"
#include "pc/bios.h"
#include "store/product_rules.h"
#include "text/number_text.h"
#include "text/trim.h"
#include "text/upper_case.h"

namespace editor {

using namespace store;
using namespace text;

namespace {

// Each command line is exactly 80 characters, so it covers its whole row. A command added here
// also needs its letter in the key list and a case in EditProducts.
constexpr const char* kCommandLine24 =
    "    A]dd Product      E]dit Product     D]elete Product       S]ort Products    ";
constexpr const char* kCommandLine25 =
    "    F]ind Product     N]ext Product     P]revious Product     Q]uit Editing     ";

constexpr int kLineWidth = kDataRecordLength;  // 72

// InputField gives back only what was typed, so the text is brought to the full field width before
// it goes into the product record.
std::string Padded(const std::string& text, size_t width) {
  std::string padded = text.substr(0, width);
  padded.resize(width, ' ');
  return padded;
}

// False for 0 and for a number past the last product. Edit and Delete depend on this check, since
// both read and rewrite the record with that number.
bool ShowsAProduct(int16_t currentProduct) {
  return currentProduct >= 1 && currentProduct <= editorState.totalProducts;
}

// The message stays for 4.5 seconds, (2 x 4 + 1) half-seconds, and is then wiped.
void ShowFullStore(const char* first, const char* second) {
  EditorColor(12, 0);
  EditorPrintAt(6, kMessageColumn, first);
  EditorPrintAt(7, kMessageColumn, second);
  MessageWait(4);
  ClearMessageArea();
}

void TellDataFileFull() {
  ShowFullStore("The Data File is Full! Not Saved.", "Sort/Pack the Store to make room.");
}

void Edit(int16_t currentProduct) {
  StoreIndexRecord& product = editorState.productBuffer;
  std::string* lines = editorState.descriptionLines;
  // Read afresh because a search without a match leaves another product in the buffer. From here
  // the fields change in the buffer only; the files are untouched until the question at the end is
  // answered with Yes.
  product = StoreReadProduct(editorState.files, currentProduct);
  product.referenceId =
      Padded(InputField(12, 71, kReferenceIdLength, product.referenceId), kReferenceIdLength);
  product.price = InputPrice(13, 23, 0, kHighestPrice, kPriceDigits, product.price);
  product.shortDescription =
      Padded(InputField(14, 23, kShortDescriptionLength, product.shortDescription),
             kShortDescriptionLength);
  for (int k = 0; k < kDescriptionLines; ++k) {
    // Cleared first, so that a line without a record starts empty and does not keep text from
    // earlier use.
    lines[k].clear();
    if (product.lineNumbers[k] > 0)
      lines[k] = StoreReadLine(editorState.files, product.lineNumbers[k]);
  }
  int count = kDescriptionLines;
  for (int i = 1; i <= kDescriptionLines; ++i) {
    // Without a new-product line number the field can end only by Enter, so its result needs no
    // check; a key on a full line just sounds the tone.
    InputDescriptionLine(15 + i, 5, kLineWidth, lines[i - 1]);
    if (lines[i - 1].empty()) {
      count = i - 1;
      break;
    }
  }
  EditorColor(12, 0);
  EditorPrintAt(6, kMessageColumn, "Would you like to Save your Changes? ");
  bool yes = AskYesNo(6, 68);
  MessageWait(2);
  ClearMessageArea();
  // SaveProductLines must come first: it puts the new line numbers into the buffer, which the
  // index record then carries. After No it is not called, so nothing is appended.
  if (yes && SaveProductLines(count)) {
    StoreWriteProduct(editorState.files, currentProduct, product);
  } else {
    if (yes) TellDataFileFull();
    product = StoreReadProduct(editorState.files, currentProduct);  // the changes are dropped
  }
  ShowStoreHeader();
  ShowProduct(currentProduct);
}

// Enters the description lines of a new product, lines wrapping into the
// next one and Backspace on an empty line stepping back. Gives the count
// of lines to save.
int EnterNewLines() {
  std::string* lines = editorState.descriptionLines;
  for (int k = 0; k < kDescriptionLines; ++k) lines[k].clear();
  int i = 1;
  while (i <= kDescriptionLines) {
    DescriptionLineEnd end = InputDescriptionLine(15 + i, 5, kLineWidth, lines[i - 1], i);
    if (end == DescriptionLineEnd::Entered && lines[i - 1].empty()) {
      i = i - 1;
      break;
    }
    if (end == DescriptionLineEnd::StepBack) i = i - 2;
    if (end == DescriptionLineEnd::Overflow) {
      WrappedLine wrapped = WrapOverflow(lines[i - 1]);
      lines[i - 1] = wrapped.kept;
      lines[i] = wrapped.moved;
      EditorColor(14, 0);
      // The field was left in its editing colours with the moved text still showing, so the row is
      // wiped and the kept part printed again on black.
      EditorPrintAt(15 + i, 5, std::string(kLineWidth + 1, ' '));
      EditorPrintAt(15 + i, 5, lines[i - 1]);
    }
    i = i + 1;
  }
  return i;
}

void Add(int16_t& currentProduct) {
  if (editorState.totalProducts >= kMostRecords) {
    ShowFullStore("The Index File is Full!", "No more Products can be Added.");
    return;
  }
  StoreIndexRecord& product = editorState.productBuffer;
  ShowStoreHeader();
  // Only a provisional number: totalProducts goes up after the index record has been written. If
  // the product is not saved, the last existing product becomes the current one, or 0 in an empty
  // store.
  currentProduct = static_cast<int16_t>(editorState.totalProducts + 1);
  EditorColor(14, 0);
  EditorPrintAt(12, 23, NumberText(currentProduct));
  // The buffer still holds an earlier product. SaveProductLines sets only the numbers of the lines
  // entered, so without this the new product would share the other one's remaining lines.
  std::fill(std::begin(product.lineNumbers), std::end(product.lineNumbers), 0);
  product.referenceId =
      Padded(UpperCase(InputField(12, 71, kReferenceIdLength, "")), kReferenceIdLength);
  product.price = InputPrice(13, 23, 0, kHighestAddedPrice, kPriceDigits, 0);
  product.shortDescription =
      Padded(InputField(14, 23, kShortDescriptionLength, ""), kShortDescriptionLength);
  int count = EnterNewLines();
  EditorColor(12, 0);
  EditorPrintAt(6, kMessageColumn, "Would you like to Save this Record? ");
  bool yes = AskYesNo(6, 67);
  MessageWait(2);
  ClearMessageArea();
  if (yes && SaveProductLines(count)) {
    StoreWriteProduct(editorState.files, currentProduct, product);
    editorState.totalProducts = currentProduct;
  } else {
    if (yes) TellDataFileFull();
    currentProduct = static_cast<int16_t>(editorState.totalProducts);
  }
  ShowStoreHeader();
  ShowProduct(currentProduct);
}

void Find(int16_t& currentProduct) {
  EditorColor(12, 0);
  EditorPrintAt(6, kMessageColumn, "Enter Reference ID Search: ");
  EditorNewLine();
  std::string wanted;
  // InputField would insist on at least one character; this field accepts Enter alone, which here
  // means no search.
  InputDescriptionLine(6, 57, kReferenceIdLength, wanted);
  wanted = UpperCase(wanted);
  if (!wanted.empty()) {
    long last = std::min(editorState.totalProducts, kMostRecords);
    // The search starts at record 1 whatever product is shown, so of several equal IDs the lowest
    // number is found. The whole ID must match, without regard to case.
    for (long r = 1; r <= last; ++r) {
      editorState.productBuffer = StoreReadProduct(editorState.files, r);
      if (UpperCase(text::TrimRight(editorState.productBuffer.referenceId)) == wanted) {
        currentProduct = static_cast<int16_t>(r);
        ShowProduct(currentProduct);
        break;
      }
    }
  }
  ClearMessageArea();
}

void Delete(int16_t currentProduct) {
  if (!ShowsAProduct(currentProduct)) return;  // no product to mark
  EditorColor(12, 0);
  EditorPrintAt(6, kMessageColumn, "Delete this Record? ");
  EditorNewLine();
  bool yes = AskYesNo(6, 51);
  MessageWait(2);
  if (yes) {
    // Read afresh: after a search that found nothing the buffer holds
    // another product, whose price and lines must not move here.
    StoreIndexRecord& product = editorState.productBuffer;
    product = StoreReadProduct(editorState.files, currentProduct);
    MarkDeleted(product);
    // The record is rewritten in place and the product count does not change, so the other
    // products keep their numbers.
    StoreWriteProduct(editorState.files, currentProduct, product);
    EditorColor(12, 0);
    ClearMessageArea();
    EditorPrintAt(5, 34, "When you are finished Deleting records,");
    EditorPrintAt(6, 34, "you should Sort/Pack your Store files. ");
    EditorPrintAt(7, 34, "Failure to do so will not hurt your store");
    EditorPrintAt(8, 34, "files however.        <Hit any Key> ");
    // Read straight from the BIOS, so function and cursor keys count too. The key is used up here
    // and does not reach the command prompt.
    pc::BiosReadKey();
    ShowProduct(currentProduct);
  }
  ClearMessageArea();
}

void QuitEditing() {
  DrawNoticeBar();
  EditorColor(7, 0);
  EditorPrintAt(24, 1, std::string(80, ' '));
}

}  // namespace

void EditProducts(int16_t& currentProduct) {
  // Painted once for the session, because the repaints between commands stop at row 23.
  // QuitEditing puts the notice bar back and blanks row 24.
  EditorColor(1, 3);
  EditorPrintAt(25, 1, kCommandLine25);
  EditorPrintAt(24, 1, kCommandLine24);
  for (;;) {
    char key = GetCommandKey(kCommandRow, kCommandColumn, "PNEAQFDS");
    // Worked out again for each key, since adding a product changes the total.
    bool products = editorState.totalProducts >= 1;
    switch (key) {
      case 'P':
        if (products && currentProduct > 1) ShowProduct(--currentProduct);
        break;
      case 'N':
        // The kMostRecords test keeps the 16-bit product number from running over.
        if (products && currentProduct < editorState.totalProducts && currentProduct < kMostRecords)
          ShowProduct(++currentProduct);
        break;
      case 'E':
        if (ShowsAProduct(currentProduct)) Edit(currentProduct);
        break;
      case 'A':
        Add(currentProduct);
        break;
      case 'F':
        Find(currentProduct);
        break;
      case 'D':
        Delete(currentProduct);
        break;
      case 'S':
        SortStore(currentProduct);
        break;
      case 'Q':
        QuitEditing();
        return;
    }
  }
}

bool SaveProductLines(int count) {
  StoreIndexRecord& product = editorState.productBuffer;
  int lines = std::clamp(count, 0, kDescriptionLines);
  // New lines go after the last record: with 100 lines in the file, three lines become records 101
  // to 103. The product's former records are not reused, so each save with lines makes the data
  // file longer.
  long first = StoreLineCount(editorState.files) + 1;
  // The room for all lines is checked before the first is written, so a refusal leaves both the
  // file and the line numbers unchanged. With no lines to save, even a full file is no obstacle.
  if (lines > 0 && first + lines - 1 > kMostRecords) return false;  // beyond 16-bit line numbers
  for (int k = 0; k < lines; ++k) {
    product.lineNumbers[k] = static_cast<int16_t>(first + k);
    StoreWriteLine(editorState.files, first + k, DataLine(editorState.descriptionLines[k]));
  }
  return true;
}

}  // namespace editor
