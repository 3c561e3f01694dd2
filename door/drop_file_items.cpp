// Items and whole lines of the text drop files, as the board's BASIC-style
// INPUT and LINE INPUT read them.
#include "door/drop_file_items.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <limits>

#include "pc/dos_files.h"
#include "text/number_text.h"

namespace door {

using namespace text;

namespace {

bool AtLineEnd(char c) {
  return c == '\r' || c == '\n';
}

// Steps over one line end (CR LF, LF or CR) at the position.
void SkipLineEnd(DropFileItems& items) {
  const std::string& s = items.content;
  if (items.position < s.size() && s[items.position] == '\r') ++items.position;
  if (items.position < s.size() && s[items.position] == '\n') ++items.position;
}

std::string TrimBlanks(const std::string& text) {
  size_t first = text.find_first_not_of(' ');
  if (first == std::string::npos) return "";
  size_t last = text.find_last_not_of(' ');
  return text.substr(first, last - first + 1);
}

}  // namespace

DropFileItems DropFileItemsFromText(const std::string& text) {
  DropFileItems items;
  size_t end = text.find('\x1A');
  items.content = end == std::string::npos ? text : text.substr(0, end);
  return items;
}

DropFileItems LoadDropFileItems(const std::string& path) {
  int handle = pc::FileOpen(path, pc::FileMode::Binary);
  std::string bytes = pc::FileReadAt(handle, 0, pc::FileLength(handle));
  pc::FileClose(handle);
  return DropFileItemsFromText(bytes);
}

std::string NextItem(DropFileItems& items) {
  const std::string& s = items.content;
  size_t& p = items.position;
  while (p < s.size() && s[p] == ' ') ++p;
  std::string item;
  if (p < s.size() && s[p] == '"') {
    ++p;
    while (p < s.size() && s[p] != '"' && !AtLineEnd(s[p])) item += s[p++];
    if (p < s.size() && s[p] == '"') ++p;
    // Whatever follows the closing quote up to the separator is dropped.
    while (p < s.size() && s[p] != ',' && !AtLineEnd(s[p])) ++p;
  } else {
    while (p < s.size() && s[p] != ',' && !AtLineEnd(s[p])) item += s[p++];
    item = TrimBlanks(item);
  }
  if (p < s.size()) {
    if (s[p] == ',')
      ++p;
    else
      SkipLineEnd(items);
  }
  return item;
}

double NextNumber(DropFileItems& items) {
  return NumberValue(NextItem(items));
}

std::string NextWholeLine(DropFileItems& items) {
  const std::string& s = items.content;
  size_t& p = items.position;
  size_t start = p;
  while (p < s.size() && !AtLineEnd(s[p])) ++p;
  std::string line = s.substr(start, p - start);
  SkipLineEnd(items);
  return line;
}

namespace {

template <typename Int>
Int Whole(double value) {
  if (std::isnan(value)) return 0;
  value = std::round(value);
  if (value < std::numeric_limits<Int>::min()) return std::numeric_limits<Int>::min();
  if (value > std::numeric_limits<Int>::max()) return std::numeric_limits<Int>::max();
  return static_cast<Int>(value);
}

}  // namespace

int16_t DropInt16(double value) {
  return Whole<int16_t>(value);
}

int32_t DropInt32(double value) {
  return Whole<int32_t>(value);
}

float DropSingle(double value) {
  if (std::isnan(value)) return 0;
  return static_cast<float>(std::clamp<double>(value, -FLT_MAX, FLT_MAX));
}

std::string DropNumberText(double value, bool singlePrecision) {
  std::string text;
  if (std::isfinite(value) && value == std::floor(value) && std::fabs(value) < 1e18) {
    char digits[32];
    std::snprintf(digits, sizeof digits, "%.0f", std::fabs(value));
    text = (value < 0 ? "-" : " ") + std::string(digits);
  } else {
    text = singlePrecision ? NumberText(static_cast<float>(value)) : NumberTextDouble(value);
  }
  return text + " ";
}

}  // namespace door
