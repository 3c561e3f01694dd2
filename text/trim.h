// Blanks off: how both programs read the blank-padded fields of the store
// files and of the forms, and the items of the board's files.
#pragma once
#include <string>

namespace text {

// The text without its trailing blanks (other bytes, NULs too, stay).
std::string TrimRight(const std::string& text);
// The text without its leading and trailing blanks.
std::string TrimBoth(const std::string& text);

}  // namespace text
