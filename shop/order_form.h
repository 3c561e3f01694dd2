// The order form: the products ordered from the current store, the ship-to
// name and address, and the order-form menu.
#pragma once
#include <string>

namespace shop {

constexpr int kMaxOrderEntries = 50;
constexpr float kOrderLimit = 32000;  // dollars already on the form
constexpr int kShipWidth = 25;

struct OrderForm {
  long entries[kMaxOrderEntries] = {};  // index record numbers, in the order added
  int entryCount = 0;
  std::string shipName;
  std::string shipStreet;
  std::string shipStreet2;
  std::string shipCityStateZip;  // city "/" state "/" zip
};

// The order-form menu, until "Q".
void OrderMenu();

// Puts index record `recordNumber` of the open store on the form, within
// the 50-entry and $32,000 limits; gives the message for the caller.
std::string AddOrderEntry(long recordNumber);
bool OrderHasEntry(long recordNumber);
// Removes every entry whose reference (trailing blanks removed) is
// `reference`; gives the number removed.
int DeleteOrderEntries(const std::string& reference);

// How the sales tax is settled once the caller's address is known.
enum class TaxRule {
  Ask,    // the caller types the percentage
  None,   // no tax
  Fixed,  // the configured percentage
};
TaxRule TaxRuleFor(const std::string& taxState, const std::string& taxPercent,
                   const std::string& cityStateZip);

// Fill in name and address ("F"), with the sales tax settled.
void FillNameAddress();

}  // namespace shop
