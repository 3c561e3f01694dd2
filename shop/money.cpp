// Money: the price format and the order totals with the sales-tax rule.
#include "shop/money.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "shop/shop_text.h"

namespace shop {

namespace {

// An amount in full: rounded to 7 significant digits, always in plain
// decimal (never an exponent), no trailing zeros after the point, no
// trailing point, no leading zero before the point of a value below 1.
std::string AmountDigits(float amount) {
  if (std::isnan(amount)) return "NaN";
  if (std::isinf(amount)) return amount < 0 ? "-Inf" : "Inf";
  if (amount == 0) return "0";
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%.6e", std::fabs(static_cast<double>(amount)));
  std::string digits;
  const char* p = buffer;
  for (; *p != 'e'; ++p)
    if (*p != '.') digits += *p;
  int exponent = std::atoi(p + 1);
  while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
  std::string text;
  if (exponent < 0) {
    text = "." + std::string(static_cast<size_t>(-exponent - 1), '0') + digits;
  } else {
    size_t whole = static_cast<size_t>(exponent) + 1;
    if (digits.size() <= whole) {
      text = digits + std::string(whole - digits.size(), '0');
    } else {
      text = digits.substr(0, whole) + "." + digits.substr(whole);
    }
  }
  return (amount < 0 ? "-" : "") + text;
}

// Digits after the point of an amount written in full.
size_t DecimalPlaces(float amount) {
  std::string text = AmountDigits(amount);
  size_t point = text.find('.');
  return point == std::string::npos ? 0 : text.size() - point - 1;
}

}  // namespace

std::string FormatPrice(float amount) {
  std::string text = AmountDigits(amount);
  if (text.find('.') == std::string::npos) text += ".00";
  if (text.back() == '.') text += "00";
  if (text.size() >= 2 && text[text.size() - 2] == '.') text += "0";
  if (text.front() == '.') text = "0" + text;
  while (text.size() - text.find('.') > 3) text.pop_back();
  return RightJustify(text, 8).substr(0, 8);
}

float SalesTax(float subTotal, float taxRate, bool formHasEntries) {
  const float oneCent = 0.01f;
  float tax = subTotal * taxRate;
  if (tax == oneCent) tax = 0;
  if (formHasEntries && DecimalPlaces(tax) > 2) tax += oneCent;
  if (tax == oneCent) tax = 0;
  return tax;
}

OrderTotals ComputeTotals(const float* prices, int count, float taxRate, float shippingCharge) {
  OrderTotals totals;
  for (int i = 0; i < count; ++i) totals.subTotal += prices[i];
  totals.tax = SalesTax(totals.subTotal, taxRate, count > 0);
  totals.total = totals.subTotal + totals.tax + shippingCharge;
  return totals;
}

}  // namespace shop
