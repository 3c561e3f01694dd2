// Money: amounts are single-precision dollars, shown cut (not rounded) to
// cents; only the sales tax is rounded, up to the next cent.
#pragma once
#include <string>

namespace shop {

// An amount as 8 characters: cut to two decimals, right-justified.
std::string FormatPrice(float amount);

// The sales tax on a sub-total: fractions of a cent round up to the next
// cent (only when the form holds entries), and a tax of exactly one cent
// is waived.
float SalesTax(float subTotal, float taxRate, bool formHasEntries);

struct OrderTotals {
  float subTotal = 0;
  float tax = 0;
  float total = 0;
};

// Sub-total of the prices in order, the tax on it, and the total with the
// shipping charge, all from unrounded values.
OrderTotals ComputeTotals(const float* prices, int count, float taxRate, float shippingCharge);

}  // namespace shop
