// Sort and pack: the index rewritten in ascending reference ID order without
// the deleted products, then the data file rewritten to hold only the lines
// the products still use, in product order.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "store/store_files.h"

namespace editor {

// One entry of the key table: a reference ID exactly as stored (trailing
// blanks included) and its product's record number. The ID's bytes are
// held as one number that orders as the bytes do: the first byte highest,
// and the length last, so that a key that begins another is the smaller.
struct SortKey {
  uint64_t order = 0;  // 0: the empty key of the table's extra entry
  int32_t recordNumber = 0;
};
// The first six bytes of `text` as a key, and back.
SortKey MakeSortKey(const std::string& text, int32_t recordNumber);
std::string SortKeyText(const SortKey& entry);

// Puts entries 1 to m (table[0] to table[m - 1]) in ascending key order,
// keys compared as byte strings: a comb sort with the gap shrinking by the
// cube root of 2, then passes with gap 1 until nothing moves.
void SortKeys(std::vector<SortKey>& table, size_t m);

// The S command: asks first, then sorts and packs and shows the store.
void SortStore(int16_t& currentProduct);

// The sort and pack itself, with its progress texts in the message area.
// Each file is replaced by its new version in one step; a failing file
// service ends it with the store still whole (DosError is thrown on).
void SortAndPackStore(int16_t& currentProduct);

}  // namespace editor
