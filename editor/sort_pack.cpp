// Sort and pack.
//
// The store must never be left without a file, nor with an index that names
// the wrong lines. The new index and the new lines are therefore built in
// memory first, and then take the old files' places as one change
// (store_replace.h): a failure or a kill at any step leaves the old store
// or the new one.
//
// Each file is read and written in one piece: record by record, the sort of
// a large store would cost many times a plain copy of its files.
#include "editor/sort_pack.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

#include "editor/editor_screen.h"
#include "editor/editor_state.h"
#include "editor/field_input.h"
#include "editor/product_editing.h"
#include "editor/screen_text.h"
#include "pc/dos.h"
#include "pc/dos_files.h"
#include "store/product_rules.h"

namespace editor {

using namespace store;
namespace {

// The index file's bytes, records 1 to `total`, read in one piece.
std::string ReadIndex(long total) {
  if (total == 0) return std::string();
  return pc::FileReadAt(editorState.files.indexFile, 0, total * kIndexRecordLength);
}

// Product p (from 0) of the index; `record` is room for its bytes, kept
// from one call to the next.
StoreIndexRecord ProductAt(const std::string& index, size_t p, std::string& record) {
  record.assign(index, p * kIndexRecordLength, kIndexRecordLength);
  return DecodeIndexRecord(record);
}

// The description lines that line numbers can name (1 to 32767).
std::string ReadNamedLines() {
  long count = std::min(StoreLineCount(editorState.files), kMostRecords);
  if (count <= 0) return std::string();
  return pc::FileReadAt(editorState.files.dataFile, 0, count * kDataRecordLength);
}

// The products in the order given (their positions in the index).
using ProductOrder = std::vector<size_t>;
// Every product's line numbers, kept apart from the records so that the
// pack, which visits the products in their new order, reads little memory.
using LineNumbers = std::array<int16_t, kDescriptionLines>;

// The new index file's contents: the products in the order given, with
// their new line numbers. The records are visited in the old index's order
// and each is put at its place in the new one.
std::string EncodeProducts(std::vector<StoreIndexRecord>& products,
                           const std::vector<LineNumbers>& numbers, const ProductOrder& order) {
  std::vector<int32_t> place(numbers.size(), -1);
  for (size_t n = 0; n < order.size(); ++n) place[order[n]] = static_cast<int32_t>(n);
  std::string bytes(order.size() * kIndexRecordLength, '\0');
  for (size_t p = 0; p < numbers.size(); ++p) {
    if (place[p] < 0) continue;
    StoreIndexRecord& product = products[p];
    std::copy(numbers[p].begin(), numbers[p].end(), product.lineNumbers);
    bytes.replace(static_cast<size_t>(place[p]) * kIndexRecordLength, kIndexRecordLength,
                  EncodeIndexRecord(product));
  }
  return bytes;
}

// Gives the lines the products name new numbers, in product order, and
// gives the new data file's contents. A data record named more than once
// (never by this editor) is copied once, so that the new numbers stay
// within 16 bits; a number beyond the data file names a blank line, as it
// reads. The old lines are read in file order, each put at its new place.
std::string PackLines(std::vector<LineNumbers>& numbers, const ProductOrder& order) {
  // Line numbers are 1 to 32767, so the new ones fit in 16 bits too.
  std::vector<int16_t> newNumber(kMostRecords + 1, 0);
  size_t n = 0;
  for (size_t p : order) {
    for (int16_t& lineNumber : numbers[p]) {
      if (lineNumber <= 0) continue;
      int16_t& renumbered = newNumber[static_cast<size_t>(lineNumber)];
      if (renumbered == 0) renumbered = static_cast<int16_t>(++n);
      lineNumber = renumbered;
    }
  }
  std::string packed(n * kDataRecordLength, ' ');
  const std::string lines = ReadNamedLines();
  const size_t lineCount = lines.size() / kDataRecordLength;
  for (size_t old = 1; old <= lineCount; ++old)
    if (newNumber[old] != 0)
      packed.replace(static_cast<size_t>(newNumber[old] - 1) * kDataRecordLength, kDataRecordLength,
                     lines, (old - 1) * kDataRecordLength, kDataRecordLength);
  return packed;
}

// Puts the sorted index and the packed lines in the store's place as one
// change and opens the new pair. A failure that leaves the old store ends
// the program with its message; one after the change was committed leaves
// the finishing to the open.
void InstallStore(const std::string& index, const std::string& data) {
  StoreReplace(editorState.writer, index, data);
  StoreOpen(editorState.currentStore, editorState.files);
}

bool Greater(const SortKey& a, const SortKey& b) {
  return a.order > b.order;
}

}  // namespace

SortKey MakeSortKey(const std::string& text, int32_t recordNumber) {
  size_t length = std::min<size_t>(text.size(), kReferenceIdLength);
  uint64_t order = 0;
  for (size_t i = 0; i < length; ++i)
    order |= static_cast<uint64_t>(static_cast<uint8_t>(text[i])) << (56 - 8 * i);
  return {order | length, recordNumber};
}

std::string SortKeyText(const SortKey& entry) {
  std::string text;
  for (uint64_t i = 0; i < (entry.order & 0xFF); ++i)
    text += static_cast<char>(entry.order >> (56 - 8 * i));
  return text;
}

void SortKeys(std::vector<SortKey>& table, size_t m) {
  if (m < 2) return;
  constexpr float kShrink = 1.2599211f;  // the cube root of 2
  float f = static_cast<float>(m / 2);
  while (f > 2) f /= kShrink;
  for (;;) {
    f *= kShrink;
    const size_t parts = m / static_cast<size_t>(std::nearbyint(f));  // halves round to even
    if (parts <= 1) break;
    const size_t gap = parts - 1;
    for (size_t i = 0; i + gap < m; ++i)
      if (Greater(table[i], table[i + gap])) std::swap(table[i], table[i + gap]);
  }
  bool exchanged;
  do {
    exchanged = false;
    for (size_t i = 0; i + 1 < m; ++i) {
      if (Greater(table[i], table[i + 1])) {
        std::swap(table[i], table[i + 1]);
        exchanged = true;
      }
    }
  } while (exchanged);
}

void SortStore(int16_t& currentProduct) {
  EditorColor(12, 0);
  EditorPrintAt(5, kMessageColumn, "Products will be sorted by the Reference ID.");
  EditorNewLine();
  EditorPrintAt(7, kMessageColumn, "Would you like to Sort this Store?");
  EditorNewLine();
  bool yes = AskYesNo(7, 65);
  MessageWait(2);
  ClearMessageArea();
  if (!yes) return;
  SortAndPackStore(currentProduct);
  MessageWait(2);
  ClearMessageArea();
  ShowStoreHeader();
  ShowProduct(currentProduct);
}

void SortAndPackStore(int16_t& currentProduct) {
  StoreFiles& files = editorState.files;
  // A count of records, never below zero.
  const size_t total = static_cast<size_t>(editorState.totalProducts);

  // The key table: every product's reference ID, and an empty key that
  // sorts first and is skipped.
  EditorColor(12, 0);
  EditorPrintAt(5, kMessageColumn, "Sorting and re-building Index File.");
  const std::string index = ReadIndex(editorState.totalProducts);
  std::vector<StoreIndexRecord> products;
  products.reserve(total);
  std::vector<SortKey> table;
  table.reserve(total + 1);
  std::vector<LineNumbers> numbers(total);
  std::string record;
  for (size_t r = 1; r <= total; ++r) {
    const StoreIndexRecord& product = products.emplace_back(ProductAt(index, r - 1, record));
    table.push_back(MakeSortKey(product.referenceId, static_cast<int32_t>(r)));
    std::copy(std::begin(product.lineNumbers), std::end(product.lineNumbers),
              numbers[r - 1].begin());
  }
  table.push_back(SortKey{});
  EditorPrint(".");
  SortKeys(table, total + 1);
  EditorPrint(".");

  // The new index, in key order, without the deleted products.
  const uint64_t deleted = MakeSortKey(kDeletedReferenceId, 0).order;
  ProductOrder sorted;
  sorted.reserve(total);
  for (const SortKey& entry : table)
    if (entry.recordNumber > 0 && entry.order != deleted)
      sorted.push_back(static_cast<size_t>(entry.recordNumber - 1));
  EditorPrint(". ");
  EditorPrint("Done!");

  // The pack.
  EditorPrintAt(7, kMessageColumn, "Packing and Rebuilding Data File.");
  const std::string packed = PackLines(numbers, sorted);
  EditorPrint(".");
  InstallStore(EncodeProducts(products, numbers, sorted), packed);
  editorState.totalProducts = StoreProductCount(files);
  if (editorState.totalProducts > 0) currentProduct = 1;
  EditorPrint(". Done!");
  EditorNewLine();
}

}  // namespace editor
