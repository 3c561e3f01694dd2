// The product rules. Prices are read and written with the standard
// library's exact conversions, so a text read back gives the very 4-byte
// value it was written from.
#include "store/product_rules.h"

#include <charconv>
#include <cmath>
#include <cstdio>

#include "text/number_text.h"
#include "text/trim.h"

namespace store {

namespace {

// Counted from 1, as the position in WrapOverflow is.
constexpr int kLastWrapBlank = 60;  // a blank at or before this column does not wrap

// "0.5" as the general number format writes it: ".5".
std::string WithoutLeadingZero(std::string text) {
  // Looks past a minus sign, so "-0.5" gives "-.5"; "10.5" and a plain "0" stay as they are.
  size_t digit = text[0] == '-' ? 1 : 0;
  if (text.compare(digit, 2, "0.") == 0) text.erase(digit, 1);
  return text;
}

}  // namespace

// The name becomes the .DAT and .IDX file names, so points, slashes and blanks are refused. Lower
// case is refused too: callers raise it first.
bool IsStoreName(const std::string& name) {
  if (name.empty() || name.size() > 8) return false;
  for (char c : name)
    if (!((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))) return false;
  return true;
}

bool IsTextByte(char c) {
  // Where char is signed, bytes from 128 up would be negative and fail the test; unsigned, the PC
  // set's accented and line characters pass.
  unsigned char byte = static_cast<unsigned char>(c);
  return byte >= 32 && byte != 127;
}

bool HasControlByte(const std::string& text) {
  for (char c : text)
    if (!IsTextByte(c)) return true;
  return false;
}

// Both bounds are allowed values; an empty result means the text is refused.
std::optional<float> PriceValue(const std::string& text, float lowest, float highest) {
  // Keeps out signs, exponents, "inf" and "nan", some of which from_chars would accept.
  if (text.empty() || text.find_first_not_of("0123456789.") != std::string::npos) return {};
  if (text.find('.') != text.rfind('.')) return {};
  // "." and "5." as the field takes them; the library wants a digit on
  // each side of the point.
  std::string number = text;
  // A lone "." becomes "0." here and "0.0" on the next line, so it reads as zero.
  if (number.front() == '.') number.insert(0, "0");
  if (number.back() == '.') number += '0';
  const char* end = number.data() + number.size();
  double typed = 0;
  float value = 0;
  if (std::from_chars(number.data(), end, typed).ptr != end) return {};
  // The range is tested on the double: with a highest of 100, "100.000001" would round to exactly
  // 100 as a float and slip through.
  if (typed < lowest || typed > highest) return {};
  // Read afresh from the text, because narrowing the double would round twice and could miss the
  // nearest float.
  if (std::from_chars(number.data(), end, value).ptr != end) return {};
  return value;
}

std::optional<float> PriceFieldValue(const std::string& text, float lowest, float highest,
                                     int digits) {
  // Room for the digits, a point and two decimals: with 5 digits "12345.67" just fits. Leading
  // zeros count towards the length.
  if (static_cast<int>(text.size()) > digits + 3) return {};
  return PriceValue(text, lowest, highest);
}

bool PriceIsSound(float price) {
  // The sign bit also refuses minus zero, which a comparison with 0 would let through.
  return !std::isnan(price) && !std::signbit(price) && price <= kHighestPrice;
}

std::string ShortestPriceText(float price) {
  if (std::isnan(price)) return "NaN";
  if (std::isinf(price)) return price < 0 ? "-infinity" : "infinity";
  char buffer[128];  // the longest, FLT_MAX or the smallest values, take under 60
  // Without a precision, to_chars gives the fewest digits that read back to the same float, and
  // the fixed format keeps exponents out.
  auto result = std::to_chars(buffer, buffer + sizeof buffer, price, std::chars_format::fixed);
  return WithoutLeadingZero(std::string(buffer, result.ptr));
}

std::string PriceText(double value, int digits) {
  // Digits, their commas, the point with two decimals, and what is left for a sign. A longer text
  // is not cut.
  int width = digits + digits / 3 + 3;
  bool negative = value < 0;
  char buffer[400];
  // Works in whole cents, halves rounded away from zero: -1234.5 gives "123450", then "1,234" and
  // "50", and so "-1,234.50".
  std::snprintf(buffer, sizeof buffer, "%.0f", std::floor(std::fabs(value) * 100 + 0.5));
  std::string cents = buffer;
  // 0.05 gives "5", padded to "05"; the whole part is then empty and the text is ".05".
  if (cents.size() < 2) cents.insert(0, 2 - cents.size(), '0');
  std::string whole = cents.substr(0, cents.size() - 2);
  std::string grouped;
  for (size_t i = 0; i < whole.size(); ++i) {
    // A comma goes in where the digits still to come are a multiple of three.
    if (i > 0 && (whole.size() - i) % 3 == 0) grouped += ',';
    grouped += whole[i];
  }
  std::string text = (negative ? "-" : "") + grouped + "." + cents.substr(cents.size() - 2);
  if (static_cast<int>(text.size()) < width)
    text.insert(0, static_cast<size_t>(width) - text.size(), ' ');
  return text;
}

// Takes a line with the character that no longer fitted. The blank wrapped at stays at the end of
// the kept part.
WrappedLine WrapOverflow(const std::string& overflowed) {
  size_t p = overflowed.size();  // 1-based position of the last blank, 0 when none
  while (p > 0 && overflowed[p - 1] != ' ') --p;
  if (p > kLastWrapBlank) return {overflowed.substr(0, p), overflowed.substr(p)};
  if (overflowed.size() <= static_cast<size_t>(kDataRecordLength)) return {overflowed, ""};
  // No blank far enough right: the word is broken and only the last character moves down.
  return {overflowed.substr(0, overflowed.size() - 1), overflowed.substr(overflowed.size() - 1)};
}

std::vector<std::string> WrapDescription(const std::string& text) {
  // Starts with one empty line, so that lines.back() is valid from the first character.
  std::vector<std::string> lines(1);
  for (char c : text) {
    if (c == '\n') {
      lines.emplace_back();
    } else if (lines.back().size() < static_cast<size_t>(kDataRecordLength)) {
      lines.back() += c;
    } else {
      WrappedLine wrapped = WrapOverflow(lines.back() + c);
      lines.back() = wrapped.kept;
      lines.push_back(wrapped.moved);
    }
  }
  // Also removes the blank that can leave a wrapped line one character over the record length.
  for (std::string& line : lines) line = text::TrimRight(line);
  while (!lines.empty() && lines.back().empty()) lines.pop_back();
  // Blank lines between others are kept. The count is not limited to kDescriptionLines, so callers
  // must check it.
  return lines;
}

// Empty when the product is sound; otherwise the control character and price faults, joined by ";
// ".
std::string ProductFault(const StoreIndexRecord& product,
                         const std::string lines[kDescriptionLines]) {
  std::vector<std::string> where;
  if (HasControlByte(product.referenceId)) where.push_back("the reference");
  if (HasControlByte(product.shortDescription)) where.push_back("the short description");
  for (int k = 0; k < kDescriptionLines; ++k)
    if (HasControlByte(lines[k])) where.push_back("line " + std::to_string(k + 1));
  std::string fault;
  if (!where.empty()) {
    fault = "control characters in ";
    for (size_t i = 0; i < where.size(); ++i) fault += (i == 0 ? "" : ", ") + where[i];
  }
  if (!PriceIsSound(product.price)) {
    fault += fault.empty() ? "" : "; ";
    fault += std::isnan(product.price) ? std::string("the price is not a number")
                                       : "the price " + ShortestPriceText(product.price) +
                                             " is outside what the price field takes (0 to " +
                                             text::NumberTextTrimmed(kHighestPrice) + ")";
  }
  return fault;
}

}  // namespace store
