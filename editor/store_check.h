// A store looked over without changing it: record lengths, line numbers
// beyond the data file, lines two products share, products without lines,
// deleted records, and what a sort and pack would reclaim.
#pragma once
#include <string>
#include <vector>

namespace editor {

struct StoreCheckReport {
  bool sound = true;                  // nothing that damages what callers see
  std::vector<std::string> findings;  // one line each, in the order found
};

// Reads both files of store `name`. Throws pc::DosError when a file that
// exists cannot be read.
StoreCheckReport CheckStore(const std::string& name);

}  // namespace editor
