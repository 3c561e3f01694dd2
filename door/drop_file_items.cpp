// Items and whole lines of the text drop files, one item a line, and the
// pieces the write-back needs to give the board back what it wrote.
#include "door/drop_file_items.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <limits>

#include "pc/dos_files.h"
#include "text/number_text.h"
#include "text/trim.h"

namespace door {

namespace {

// Walks a text drop file line by line: the text is cut at its first Ctrl-Z, and a position in it
// moves past one line with each read. NextWholeLine does the stepping, and the item, number and
// switch readers go through it and LineItem, so fields must be read in file order. For writing
// back, other functions split a file into lines and an untouched remainder, quote texts so that
// LineItem restores them, and form numbers.
bool AtLineEnd(char c) {
  return c == '\r' || c == '\n';
}

// Steps over one line end (CR LF, LF or CR) at the position.
void SkipLineEnd(DropFileItems& items) {
  const std::string& s = items.content;
  // At most one CR, then at most one LF: a CR LF pair counts as one end, while LF LF leaves an
  // empty line for the next read.
  if (items.position < s.size() && s[items.position] == '\r') ++items.position;
  if (items.position < s.size() && s[items.position] == '\n') ++items.position;
}

}  // namespace

DropFileItems DropFileItemsFromText(const std::string& text) {
  DropFileItems items;
  size_t end = text.find('\x1A');
  items.content = end == std::string::npos ? text : text.substr(0, end);
  return items;
}

DropFileItems LoadDropFileItems(const std::string& path) {
  return DropFileItemsFromText(pc::FileReadWhole(path));
}

std::string NextItem(DropFileItems& items) {
  return LineItem(NextWholeLine(items));
}

double NextNumber(DropFileItems& items) {
  return text::NumberValue(NextItem(items));
}

double NextSwitch(DropFileItems& items) {
  const std::string item = NextItem(items);
  if (item == "Y" || item == "y") return -1;
  if (item == "N" || item == "n") return 0;
  return text::NumberValue(item);
}

std::string NextWholeLine(DropFileItems& items) {
  const std::string& s = items.content;
  size_t& p = items.position;
  // p refers to the position inside items, so the loop moves the reader itself; at the end of the
  // content nothing moves and the line comes back empty.
  size_t start = p;
  while (p < s.size() && !AtLineEnd(s[p])) ++p;
  std::string line = s.substr(start, p - start);
  SkipLineEnd(items);
  return line;
}

std::string LineItem(const std::string& line) {
  size_t p = line.find_first_not_of(' ');
  if (p == std::string::npos) return "";
  if (line[p] != '"') return text::TrimBoth(line);
  // Whatever follows the closing quote is dropped.
  std::string item;
  for (++p; p < line.size(); ++p) {
    if (line[p] == '"') {
      // A doubled quote stands for one quote of the text: "a""b" x gives a"b.
      if (p + 1 < line.size() && line[p + 1] == '"') {
        item += '"';
        ++p;
        continue;
      }
      break;
    }
    item += line[p];
  }
  return item;
}

bool LineQuoted(const std::string& line) {
  size_t p = line.find_first_not_of(' ');
  return p != std::string::npos && line[p] == '"';
}

bool LineIsYesNo(const std::string& line) {
  const std::string item = LineItem(line);
  return item == "Y" || item == "y" || item == "N" || item == "n";
}

int ComLinePort(const std::string& item) {
  const auto upper = [](char c) { return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c; };
  if (item.size() >= 3 && upper(item[0]) == 'C' && upper(item[1]) == 'O' && upper(item[2]) == 'M') {
    int port = 0;
    // Stops at the first character that is not a digit, so COM12: gives 12. The bound on port
    // keeps a long run of digits from overflowing: the result is 99999 at most.
    for (size_t i = 3; i < item.size() && item[i] >= '0' && item[i] <= '9' && port < 10000; ++i)
      port = port * 10 + (item[i] - '0');
    return port;
  }
  return item.empty() ? 0 : DropInt16(text::NumberValue(item.substr(item.size() - 1)));
}

std::string QuotedText(const std::string& text) {
  std::string quoted = "\"";
  for (char c : text) {
    quoted += c;
    if (c == '"') quoted += '"';
  }
  return quoted + "\"";
}

bool NeedsQuotes(const std::string& text) {
  // The empty test must come first, since front and back need at least one character.
  return !text.empty() && (text.front() == ' ' || text.back() == ' ' || text.front() == '"');
}

DropFileLines SplitDropFileLines(const std::string& bytes, size_t count) {
  DropFileLines split;
  DropFileItems items = DropFileItemsFromText(bytes);
  const std::string& s = items.content;
  size_t end = s.find_first_of("\r\n");
  if (end != std::string::npos) {
    if (s[end] == '\n')
      split.lineEnd = "\n";
    else if (end + 1 < s.size() && s[end + 1] == '\n')
      split.lineEnd = "\r\n";
    else
      split.lineEnd = "\r";
  }
  while (split.lines.size() < count && items.position < s.size())
    split.lines.push_back(NextWholeLine(items));
  // Cut from bytes, not from the shortened content, so a Ctrl-Z and what follows it are kept. The
  // position fits both because content is a prefix of bytes.
  split.rest = bytes.substr(items.position);
  return split;
}

namespace {

template <typename Int>
Int Whole(double value) {
  // NaN would pass both range tests below and reach the cast, which is undefined for it.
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
  // Below 1e18 a whole value has at most 18 digits, which fit the buffer: 5 gives " 5 " and -5
  // gives "-5 ".
  if (std::isfinite(value) && value == std::floor(value) && std::fabs(value) < 1e18) {
    char digits[32];
    std::snprintf(digits, sizeof digits, "%.0f", std::fabs(value));
    text = (value < 0 ? "-" : " ") + std::string(digits);
  } else {
    text = singlePrecision ? text::NumberText(static_cast<float>(value))
                           : text::NumberTextDouble(value);
  }
  return text + " ";
}

}  // namespace door
