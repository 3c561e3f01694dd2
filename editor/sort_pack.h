// Sort and pack: the index rewritten in ascending reference ID order without
// the deleted products, then the data file rewritten to hold only the lines
// the products still use, in product order.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

// The temporary file that each new file is built in.
constexpr const char* kSortTemporaryFile = "Tmp!!!";

// One entry of the key table: a reference ID as stored, and its product.
struct SortKey {
  std::string key;
  int32_t recordNumber = 0;
};

// Puts entries 1 to m (table[0] to table[m - 1]) in ascending key order,
// keys compared as byte strings: a comb sort with the gap shrinking by the
// cube root of 2, then passes with gap 1 until nothing moves.
void SortKeys(std::vector<SortKey>& table, long m);

// The S command: asks first, then sorts and packs and shows the store.
void SortStore(int16_t& currentProduct);

// The sort and pack itself, with its progress texts in the message area.
// Each file is replaced by its new version in one step; a failing file
// service ends it with the store still whole (DosError is thrown on).
void SortAndPackStore(int16_t& currentProduct);
