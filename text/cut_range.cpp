// A range cut out of a text.
#include "text/cut_range.h"

#include <algorithm>

namespace text {

std::string CutRange(const std::string& text, int first, int last) {
  const int length = static_cast<int>(text.size());
  std::string result;
  if (first > 1) result = text.substr(0, static_cast<size_t>(std::min(first - 1, length)));
  if (last < length) result += text.substr(static_cast<size_t>(std::max(last, 0)));
  return result;
}

}  // namespace text
