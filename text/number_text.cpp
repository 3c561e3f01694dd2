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
    std::string whole = d.digits.substr(0, std::min(n, e + 1));
    whole.append(static_cast<size_t>(std::max(0, e + 1 - n)), '0');
    if (n > e + 1) whole += "." + d.digits.substr(e + 1);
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
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
  if (i < text.size() && text[i] == '&') {
    ++i;
    if (i < text.size() && (text[i] == 'H' || text[i] == 'h')) return RadixValue(text, i + 1, 16);
    if (i < text.size() && (text[i] == 'O' || text[i] == 'o')) return RadixValue(text, i + 1, 8);
    return RadixValue(text, i, 8);
  }

  // Collect the longest prefix that reads as a number, then convert it.
  std::string number;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) number += text[i++];
  bool anyDigit = false;
  while (i < text.size() && IsDigit(text[i])) {
    number += text[i++];
    anyDigit = true;
  }
  if (i < text.size() && text[i] == '.') {
    number += text[i++];
    while (i < text.size() && IsDigit(text[i])) {
      number += text[i++];
      anyDigit = true;
    }
  }
  if (!anyDigit) return 0;
  // BASIC writes double-precision exponents with D; both letters are read.
  if (i < text.size() && (text[i] == 'E' || text[i] == 'e' || text[i] == 'D' || text[i] == 'd')) {
    size_t j = i + 1;
    std::string exponent = "e";
    if (j < text.size() && (text[j] == '+' || text[j] == '-')) exponent += text[j++];
    if (j < text.size() && IsDigit(text[j])) {
      while (j < text.size() && IsDigit(text[j])) exponent += text[j++];
      number += exponent;
    }
  }
  return Finite(std::strtod(number.c_str(), nullptr));
}

}  // namespace text
