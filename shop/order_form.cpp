// The order form's entries and ship-to fields, and the order-form menu:
// clear, delete by reference, fill in name and address with the sales tax,
// receive and view.
#include "shop/order_form.h"

#include "door/caller_output.h"
#include "door/caller_record.h"
#include "door/door_state.h"
#include "door/line_input.h"
#include "shop/order_printout.h"
#include "shop/shop_settings.h"
#include "shop/shop_state.h"
#include "shop/shop_text.h"
#include "shop/store_browsing.h"

namespace shop {

namespace {

// Keeps the caller's order in the shared orderForm and runs the menu that changes it. The form
// holds only index record numbers, so prices and references are read again from openStore's files
// whenever they are needed, and those must be the files the entries came from. OrderMenu redraws
// the box, takes one letter and calls the matching action. Filling in the address also settles
// shopSettings.taxRate, and receiving the form is refused until the city, state and zip field
// holds something.
const char* const kMenuItemStart = "                  \xB3          @X0C";
const char* const kMenuItems[][2] = {
    {"C@X0B)lear ALL Orders", "@X0E              \xB3"},
    {"D@X0B)elete Order", "@X0E                  \xB3"},
    {"F@X0B)ill in Name/Address", "@X0E          \xB3"},
    {"R@X0B)eceive Order Form", "@X0E            \xB3"},
    {"V@X0B)iew Order Form", "@X0E               \xB3"},
    {"Q@X0B)uit Order System", "@X0E             \xB3"},
};
const char* const kMenuChoices = "CDFRVQ";

struct AddressQuestion {
  const char* prompt;
  int maxLength;
};
// The order matters: FillNameAddress uses answers 3, 4 and 5 as city, state and zip. Their limits
// plus two slashes, 16 + 1 + 2 + 1 + 5, come to exactly the 25 characters of kShipWidth.
const AddressQuestion kAddressQuestions[] = {
    {"     Enter your Full Name: @X0B", 25}, {"Enter your Street Address: @X0B", 25},
    {"Additional Street Address: @X0B", 25}, {"          Enter your City: @X0B", 16},
    {"         Enter your State: @X0B", 2},  {"      Enter your Zip Code: @X0B", 5},
};

// What the form's fields take: every character but the control characters
// (below 32, and 127), so no escape sequence reaches the printout or the
// orders file.
const std::string& FieldCharacters() {
  // Built once, on the first call, and kept in a static, so the reference returned stays valid.
  static const std::string characters = [] {
    std::string all;
    for (int c = 32; c < 256; ++c)
      if (c != 127) all += static_cast<char>(c);
    return all;
  }();
  return characters;
}

// One answer for the form, read with only FieldCharacters allowed.
std::string FieldAnswer(const char* prompt, int maxLength, bool upcase = false) {
  return door::InputLine(prompt, {.maxLength = maxLength,
                                  .promptColour = 11,
                                  .allowed = FieldCharacters(),
                                  .upcaseOnEnter = upcase});
}

// A message for the caller to read before the menu comes back.
void ShowMessage(const std::string& message, const door::LineOptions& options, int seconds) {
  door::PrintLine(message, options);
  door::Pause(seconds);
}

void DeleteOneEntry() {
  door::NewLines(1);
  // DeleteOrderEntries compares exactly, so the reference is upper-cased here, before the lookup.
  std::string reference = text::UpperCase(
      FieldAnswer("                  Enter Reference # of Item to Delete: @X03", 6));
  std::string message;
  if (reference.empty())
    message = "@X0CAborting";
  else if (DeleteOrderEntries(reference) > 0)
    message = "@X0DProduct [" + door::CallerText(reference) + "] removed from Order Form";
  else
    message = "[" + door::CallerText(reference) + "] Not Found";
  door::CentreText(message, {.colour = 12, .newlines = 1});
  door::Pause(2);
}

void ClearAllEntries() {
  door::NewLines(1);
  // The first answer leaves the cursor on the question's line; a key that
  // is neither Y nor N asks again on a new one.
  door::InputOptions question{
      .maxLength = door::kSingleKey, .promptColour = 11, .echo = false, .newlineOnEnter = false};
  std::string key;
  do {
    key = text::UpperCase(door::InputLine(" Clear all Products from Order Form? ", question));
    question.newlineOnEnter = true;
  } while (key != "Y" && key != "N");
  std::string message = "@X0CAborted!";
  if (key == "Y") {
    // Resetting the count is enough, since the entries past it are not read.
    orderForm.entryCount = 0;
    message = "@X0DAll Order Form entries Cleared...";
  }
  ShowMessage(message, {.colour = 7}, 2);
}

}  // namespace

bool OrderHasEntry(long recordNumber) {
  for (int i = 0; i < orderForm.entryCount; ++i)
    if (orderForm.entries[i] == recordNumber) return true;
  return false;
}

// Checks for a duplicate, then for a full form, then for the dollar limit, and changes the form
// only when all three pass. The result is the text to show the caller, whether or not the product
// was added.
std::string AddOrderEntry(long recordNumber) {
  if (OrderHasEntry(recordNumber)) return "@X0CProduct already on Order Form!";
  if (orderForm.entryCount >= kMaxOrderEntries) return "@X0CSorry, Only 50 Orders per Order Form!";
  float onForm = 0;
  for (int i = 0; i < orderForm.entryCount; ++i)
    onForm += store::StoreReadProduct(openStore.files, orderForm.entries[i]).price;
  // The new product's own price is not in the sum. With 31,990 dollars on the form, a 500 dollar
  // product is still added; the next one is refused, because the form then holds 32,490. A sum of
  // exactly 32,000 passes.
  if (onForm > kOrderLimit) return "@X0BSorry, you've hit the $32,000 limit";
  orderForm.entries[orderForm.entryCount++] = recordNumber;
  return "@X0BProduct added to Order Form.";
}

// Packs the array in place, so the remaining entries keep their order. With entries 4, 7, 9 and
// only 7 matching, 4 and 9 move to the front, the count becomes 2 and the result is 1. An empty
// reference would match entries whose reference is blank; DeleteOneEntry turns that away
// beforehand.
int DeleteOrderEntries(const std::string& reference) {
  int kept = 0;
  for (int i = 0; i < orderForm.entryCount; ++i) {
    long entry = orderForm.entries[i];
    if (text::TrimRight(store::StoreReadProduct(openStore.files, entry).referenceId) != reference)
      orderForm.entries[kept++] = entry;
  }
  int removed = orderForm.entryCount - kept;
  orderForm.entryCount = kept;
  return removed;
}

TaxRule TaxRuleFor(const std::string& taxState, const std::string& taxPercent,
                   const std::string& cityStateZip) {
  // The slashes make the state match as a whole field: TX is found in AUSTIN/TX/78701 but not
  // within a city name such as TXTOWN. The comparison is case-sensitive.
  bool stateMatches = cityStateZip.find("/" + taxState + "/") != std::string::npos;
  bool everyone = taxState == "Y";
  if ((stateMatches || everyone) && taxPercent.empty()) return TaxRule::Ask;
  if (!stateMatches && !everyone) return TaxRule::None;
  return TaxRule::Fixed;
}

void FillNameAddress() {
  std::string answers[6];
  for (;;) {
    door::ClearScreen();
    for (int i = 0; i < 6; ++i)
      answers[i] = FieldAnswer(kAddressQuestions[i].prompt, kAddressQuestions[i].maxLength, true);
    std::string cityStateZip = answers[3] + "/" + answers[4] + "/" + answers[5];
    // The rate is stored on each pass, before the caller confirms, so a repeated pass replaces it.
    // The ship-to fields change only after a Y.
    switch (TaxRuleFor(shopSettings.taxState, shopSettings.taxPercent, cityStateZip)) {
      case TaxRule::Ask:
        shopSettings.taxRate = TaxRateFromPercent(door::InputLine(
            "Enter Sales Tax (EX 7.25): @X0B",
            {.maxLength = 5, .promptColour = 11, .allowed = "1234567890.", .upcaseOnEnter = true}));
        break;
      case TaxRule::None:
        shopSettings.taxRate = 0;
        break;
      case TaxRule::Fixed:
        shopSettings.taxRate = TaxRateFromPercent(shopSettings.taxPercent);
        break;
    }
    door::NewLines(1);
    const std::string correct = door::InputLine(
        "Everything Correct? ", {.maxLength = door::kSingleKey, .promptColour = 15});
    // An answer other than Y starts all the questions over, with none of the earlier answers kept.
    if (correct == "Y" || correct == "y") {
      orderForm.shipName = door::FixedText(answers[0], kShipWidth);
      orderForm.shipStreet = door::FixedText(answers[1], kShipWidth);
      orderForm.shipStreet2 = door::FixedText(answers[2], kShipWidth);
      orderForm.shipCityStateZip = door::FixedText(cityStateZip, kShipWidth);
      return;
    }
  }
}

namespace {

// The menu's box, with the ship-to fields blank-filled while no name is on
// the form.
void ShowOrderMenu() {
  door::ClearScreen();
  // Blank padding counts as no name. All four fields are then blanked together, so an address
  // entered without a name is dropped at the next redraw and has to be filled in again before the
  // order can be received.
  if (text::TrimRight(orderForm.shipName).empty()) {
    const std::string blanks(kShipWidth, ' ');
    orderForm.shipName = orderForm.shipStreet = blanks;
    orderForm.shipStreet2 = orderForm.shipCityStateZip = blanks;
  }
  door::PrintLine(std::string(18, ' ') + kBoxTopLeft + BoxLine(41) + kBoxTopRight,
                  {.colour = 14, .newlines = 1});
  for (const auto& item : kMenuItems)
    door::PrintLine(std::string(kMenuItemStart) + item[0] + item[1], {.colour = 14, .newlines = 1});
  door::PrintLine(std::string(18, ' ') + kBoxBottomLeft + BoxLine(41) + kBoxBottomRight,
                  {.colour = 14, .newlines = 1});
}

// One of the menu's letters, upper-cased, or empty for Enter alone.
std::string MenuChoice() {
  std::string choice;
  do {
    choice = text::UpperCase(door::InputLine("                                 Enter Choice: ",
                                             {.maxLength = door::kSingleKey, .promptColour = 15}));
  } while (!choice.empty() && std::string(kMenuChoices).find(choice) == std::string::npos);
  return choice;
}

void ReceiveIfAddressed() {
  // FillNameAddress joins its answers with slashes, so this field is no longer blank once the form
  // has been filled in and confirmed.
  if (text::TrimRight(orderForm.shipCityStateZip).empty())
    ShowMessage("Please <F>ill out name/address first.", {.colour = 12}, 3);
  else
    ReceiveOrderForm();
}

}  // namespace

void OrderMenu() {
  for (;;) {
    ShowOrderMenu();
    const std::string choice = MenuChoice();
    // Enter alone goes back to the top and redraws the menu.
    if (choice.empty()) continue;
    door::NewLines(1);

    // The choice is a single letter, so at most one of these tests succeeds; after an action other
    // than Q, the loop draws the menu again.
    if (choice == "Q") return;
    if (choice == "V") PrintOrderForm(false);
    if (choice == "D") DeleteOneEntry();
    if (choice == "C") ClearAllEntries();
    if (choice == "F") FillNameAddress();
    if (choice == "R") ReceiveIfAddressed();
  }
}

}  // namespace shop
