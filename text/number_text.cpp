// Number texts: numbers written the way BASIC's STR$ writes them, and read
// the way its VAL reads them. Both programs show prices, counts and drop-file
// values through these, so the texts must match what boards and stored files
// already hold.
#include "text/number_text.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace text {

namespace {

// A value rounded to `digits` significant digits: the digits without
// trailing zeros and the decimal exponent of the first one.
struct Decimal {
  std::string digits;
  int exponent = 0;
};

Decimal RoundToDigits(double magnitude, int digits) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%.*e", digits - 1, magnitude);
  Decimal result;
  const char* p = buffer;
  for (; *p != 'e'; ++p) {
    if (*p != '.') result.digits += *p;
  }
  result.exponent = std::atoi(p + 1);
  while (result.digits.size() > 1 && result.digits.back() == '0') result.digits.pop_back();
  return result;
}

// Fixed form while it needs no more digit places than the precision holds
// (1E-07 is still .0000001 in single precision, 1E+07 is not 10000000);
// otherwise the exponent form, with at least two exponent digits.
std::string FormatMagnitude(double magnitude, int digits) {
  if (magnitude == 0) return "0";
  const Decimal d = RoundToDigits(magnitude, digits);
  const int n = static_cast<int>(d.digits.size());
  const int e = d.exponent;
  if (e >= 0 && e < digits) {
    const size_t point = static_cast<size_t>(e) + 1;  // the digits before the point
    std::string whole = d.digits.substr(0, point);
    if (d.digits.size() < point)
      whole.append(point - d.digits.size(), '0');
    else if (d.digits.size() > point)
      whole += "." + d.digits.substr(point);
    return whole;
  }
  if (e < 0 && -e - 1 + n <= digits) {
    return "." + std::string(static_cast<size_t>(-e - 1), '0') + d.digits;
  }
  std::string text = d.digits.substr(0, 1);
  if (n > 1) text += "." + d.digits.substr(1);
  char exponent[16];
  std::snprintf(exponent, sizeof exponent, "E%c%02d", e < 0 ? '-' : '+', std::abs(e));
  return text + exponent;
}

std::string FormatNumber(double value, int digits) {
  if (std::isnan(value)) return " NaN";
  if (std::isinf(value)) return value < 0 ? "-Inf" : " Inf";
  // There is no negative zero in the texts: -0 is written as 0.
  if (value == 0) return " 0";
  return (value < 0 ? "-" : " ") + FormatMagnitude(std::fabs(value), digits);
}

double Finite(double value) {
  if (value > DBL_MAX) return DBL_MAX;
  if (value < -DBL_MAX) return -DBL_MAX;
  return value;
}

double RadixValue(const std::string& text, size_t i, int radix) {
  double value = 0;
  for (; i < text.size(); ++i) {
    const char c = text[i];
    int digit;
    if (c >= '0' && c <= '9') {
      digit = c - '0';
    } else if (radix == 16 && c >= 'A' && c <= 'F') {
      digit = c - 'A' + 10;
    } else if (radix == 16 && c >= 'a' && c <= 'f') {
      digit = c - 'a' + 10;
    } else {
      break;
    }
    if (digit >= radix) break;
    value = value * radix + digit;
  }
  return Finite(value);
}

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

// Whether text[i] is there and is `a` or `b`.
bool At(const std::string& text, size_t i, char a, char b) {
  return i < text.size() && (text[i] == a || text[i] == b);
}

// The number after an "&" (`i` is just past it): "&H" hexadecimal, "&O" or a
// bare "&" octal.
double AmpersandValue(const std::string& text, size_t i) {
  if (At(text, i, 'H', 'h')) return RadixValue(text, i + 1, 16);
  if (At(text, i, 'O', 'o')) return RadixValue(text, i + 1, 8);
  return RadixValue(text, i, 8);
}

// Moves the digits at text[i] on to `number`; true when there was one.
bool TakeDigits(const std::string& text, size_t& i, std::string& number) {
  const size_t start = i;
  while (i < text.size() && IsDigit(text[i])) number += text[i++];
  return i > start;
}

// The exponent at text[i], added to `number` in strtod's form. BASIC writes
// double-precision exponents with D; both letters are read. A letter (and
// sign) with no digit after it is no exponent, and the number ends before it.
void TakeExponent(const std::string& text, size_t i, std::string& number) {
  if (!At(text, i, 'E', 'e') && !At(text, i, 'D', 'd')) return;
  ++i;
  std::string exponent = "e";
  if (At(text, i, '+', '-')) exponent += text[i++];
  if (TakeDigits(text, i, exponent)) number += exponent;
}

}  // namespace

std::string NumberText(float value) {
  return FormatNumber(value, 7);
}

std::string NumberTextDouble(double value) {
  return FormatNumber(value, 16);
}

std::string NumberTextTrimmed(float value) {
  std::string text = NumberText(value);
  if (!text.empty() && text[0] == ' ') text.erase(0, 1);
  return text;
}

double NumberValue(const std::string& text) {
  size_t i = 0;
  while (At(text, i, ' ', '\t')) ++i;
  if (At(text, i, '&', '&')) return AmpersandValue(text, i + 1);

  // Collect the longest prefix that reads as a number, then convert it.
  std::string number;
  if (At(text, i, '+', '-')) number += text[i++];
  bool anyDigit = TakeDigits(text, i, number);
  if (At(text, i, '.', '.')) {
    number += text[i++];
    const bool fraction = TakeDigits(text, i, number);
    anyDigit = anyDigit || fraction;
  }
  if (!anyDigit) return 0;
  TakeExponent(text, i, number);
  return Finite(std::strtod(number.c_str(), nullptr));
}

}  // namespace text
