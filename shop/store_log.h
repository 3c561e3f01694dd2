// A store the caller asked for that the door cannot show, in the sysop's
// log: the caller sees only the menu again (or browsing's refusal).
#pragma once
#include <string>

#include "store/store_files.h"

namespace shop {

// `name` typed at the store prompt, one or both of its files not there.
void LogMissingStore(const std::string& name);
// The store's files are there but empty or not whole records.
void LogRefusedStore(const std::string& name, const store::StoreFiles& files);

}  // namespace shop
