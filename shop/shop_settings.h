// The shop's own settings: configuration lines 5 to 12, the identity texts
// it gives the door session, and the store the caller is in.
#pragma once
#include <string>

namespace shop {

constexpr int kRemitLines = 5;
constexpr int kRemitWidth = 25;

struct ShopSettings {
  std::string remitAddress[kRemitLines];  // 25 characters each
  std::string taxState;                   // a state code, "Y" (everyone) or "N" (no one)
  std::string taxPercent;                 // empty: the caller is asked
  float shippingCharge = 0;
  float taxRate = 0;         // fraction applied to the order form
  std::string storeName;     // upper case, at most 8 characters
  std::string ordersFile;    // line 13, optional: where received order forms are kept
  std::string orderCommand;  // line 14, optional: run through /bin/sh for each order
};

// The status line's title, the farewell lines of the door's end, and the
// maker's notice shown in the help header.
constexpr const char* kProgramName = "Shopwick";
constexpr const char* kProgramVersion = "1.0B /F";
constexpr const char* kExitMessage = "Exiting the @X0CShopwick @X0ESystem...";
constexpr const char* kMakerNotice =
    "@X07Shopwick, a shopping door for your board. Come back soon!";
constexpr const char* kHelpMakerNotice = "Shopwick shopping door";
void SetIdentityTexts();

// Line 11: the state field and the percentage field, each without the
// blanks around it and without enclosing double quotes.
void ParseTaxLine(const std::string& line, std::string& taxState, std::string& taxPercent);
// A percentage text as a fraction (7.25 gives 0.0725); empty gives 0.
float TaxRateFromPercent(const std::string& percent);
// The rate at start: the fixed percentage unless the state is "N".
float StartingTaxRate(const std::string& taxState, const std::string& taxPercent);

// Reads lines 5 to 12 (and lines 13 and 14 when they are there) from the door's open
// configuration file, closes it and sets shopSettings and the sysop's name. A file that ends before
// line 12 ends the program with a message naming the file and the line.
void ReadShopSettings(const std::string& configName);

}  // namespace shop
