// Blanks off.
#include "text/trim.h"

namespace text {

std::string TrimRight(const std::string& text) {
  size_t end = text.find_last_not_of(' ');
  return end == std::string::npos ? std::string() : text.substr(0, end + 1);
}

std::string TrimBoth(const std::string& text) {
  const size_t first = text.find_first_not_of(' ');
  // Without this return, a text that is empty or all blanks would make substr throw, its start
  // lying past the end.
  if (first == std::string::npos) return "";
  const size_t last = text.find_last_not_of(' ');
  return text.substr(first, last - first + 1);
}

}  // namespace text
