// Upper case as both programs make it: the letters a-z become A-Z; every
// other byte, the PC's accented letters included, stays as it is.
#pragma once
#include <string>

namespace text {

std::string UpperCase(const std::string& text);

}  // namespace text
