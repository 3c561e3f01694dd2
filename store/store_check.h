// A store looked over without changing it: record lengths, line numbers
// beyond the data file, lines two products share, what in a product the
// sysop's tools would not take back (control bytes, a price the price
// field does not take), products without lines, deleted records, and what
// a sort and pack would reclaim. The words are the verdict every program
// gives of a store.
#pragma once
#include <string>
#include <vector>

#include "store/store_files.h"

namespace store {

// One thing that makes the store damaged.
struct StoreDamage {
  size_t product = 0;   // the product it is in (from 1); 0 for the store as a whole
  bool row = false;     // in the product's own texts or price: the rest of it is whole
  std::string finding;  // as the check words it
};

struct StoreCheckReport {
  bool sound = true;                  // nothing that damages what callers see
  std::vector<std::string> findings;  // one line each, in the order found, the verdict last
  std::vector<StoreDamage> damage;    // the findings that make it damaged, in order
};

// Both files of a store as they are on the disk.
struct StoreBytes {
  bool indexThere = false;
  bool dataThere = false;
  std::string index;
  std::string data;
};
// Reads what there is of store `name`, creating nothing. Throws
// pc::DosError when a file that exists cannot be read.
StoreBytes ReadStoreBytes(const std::string& name);

// The check of store `name` whose files hold `bytes`.
StoreCheckReport CheckStoreBytes(const std::string& name, const StoreBytes& bytes);
// Reads both files of store `name` and checks them. Throws pc::DosError
// when a file that exists cannot be read.
StoreCheckReport CheckStore(const std::string& name);

// "product 3 (TEA03)": a product as the check names it (its reference in
// UTF-8, control bytes shown as the PC draws them).
std::string CheckProductName(size_t number, const StoreIndexRecord& record);

}  // namespace store
