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

using namespace store;
using namespace text;
using namespace door;

namespace {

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
const AddressQuestion kAddressQuestions[] = {
    {"     Enter your Full Name: @X0B", 25}, {"Enter your Street Address: @X0B", 25},
    {"Additional Street Address: @X0B", 25}, {"          Enter your City: @X0B", 16},
    {"         Enter your State: @X0B", 2},  {"      Enter your Zip Code: @X0B", 5},
};

// What the form's fields take: every character but the control characters
// (below 32, and 127), so no escape sequence reaches the printout or the
// orders file.
const std::string& FieldCharacters() {
  static const std::string characters = [] {
    std::string all;
    for (int c = 32; c < 256; ++c)
      if (c != 127) all += static_cast<char>(c);
    return all;
  }();
  return characters;
}

// One answer for the form, read with only FieldCharacters allowed.
std::string FieldAnswer(const char* prompt, int maxLength) {
  inputState.allowedChars = FieldCharacters();
  InputLine(prompt, maxLength, 11);
  inputState.allowedChars = inputState.allCharacters;
  return inputState.inputText;
}

void ShowMessage(const std::string& message, int newlines, int colour, int seconds) {
  PrintLine(message, 0, newlines, colour);
  Pause(seconds);
}

void DeleteOneEntry() {
  NewLines(1);
  std::string reference =
      UpperCase(FieldAnswer("                  Enter Reference # of Item to Delete: @X03", 6));
  std::string message;
  if (reference.empty())
    message = "@X0CAborting";
  else if (DeleteOrderEntries(reference) > 0)
    message = "@X0DProduct [" + CallerText(reference) + "] removed from Order Form";
  else
    message = "[" + CallerText(reference) + "] Not Found";
  CentreText(message);
  ShowMessage(message, 1, 12, 2);
}

void ClearAllEntries() {
  NewLines(1);
  inputState.noNewlineOnEnter = true;
  inputState.echoOff = true;
  std::string key;
  do {
    InputLine(" Clear all Products from Order Form? ", -1, 11);
    key = UpperCase(inputState.inputText);
  } while (key != "Y" && key != "N");
  // Echo back on, so that every later answer of the visit is seen.
  inputState.echoOff = false;
  std::string message = "@X0CAborted!";
  if (key == "Y") {
    orderForm.entryCount = 0;
    message = "@X0DAll Order Form entries Cleared...";
  }
  ShowMessage(message, 0, 7, 2);
}

}  // namespace

bool OrderHasEntry(long recordNumber) {
  for (int i = 0; i < orderForm.entryCount; ++i)
    if (orderForm.entries[i] == recordNumber) return true;
  return false;
}

std::string AddOrderEntry(long recordNumber) {
  if (OrderHasEntry(recordNumber)) return "@X0CProduct already on Order Form!";
  if (orderForm.entryCount >= kMaxOrderEntries) return "@X0CSorry, Only 50 Orders per Order Form!";
  float onForm = 0;
  for (int i = 0; i < orderForm.entryCount; ++i)
    onForm += StoreReadProduct(openStore.files, orderForm.entries[i]).price;
  if (onForm > kOrderLimit) return "@X0BSorry, you've hit the $32,000 limit";
  orderForm.entries[orderForm.entryCount++] = recordNumber;
  return "@X0BProduct added to Order Form.";
}

int DeleteOrderEntries(const std::string& reference) {
  int kept = 0;
  for (int i = 0; i < orderForm.entryCount; ++i) {
    long entry = orderForm.entries[i];
    if (TrimRight(StoreReadProduct(openStore.files, entry).referenceId) != reference)
      orderForm.entries[kept++] = entry;
  }
  int removed = orderForm.entryCount - kept;
  orderForm.entryCount = kept;
  return removed;
}

TaxRule TaxRuleFor(const std::string& taxState, const std::string& taxPercent,
                   const std::string& cityStateZip) {
  bool stateMatches = cityStateZip.find("/" + taxState + "/") != std::string::npos;
  bool everyone = taxState == "Y";
  if ((stateMatches || everyone) && taxPercent.empty()) return TaxRule::Ask;
  if (!stateMatches && !everyone) return TaxRule::None;
  return TaxRule::Fixed;
}

void FillNameAddress() {
  std::string answers[6];
  for (;;) {
    ClearScreen();
    inputState.upcaseOnEnter = true;
    for (int i = 0; i < 6; ++i)
      answers[i] = FieldAnswer(kAddressQuestions[i].prompt, kAddressQuestions[i].maxLength);
    std::string cityStateZip = answers[3] + "/" + answers[4] + "/" + answers[5];
    switch (TaxRuleFor(shopSettings.taxState, shopSettings.taxPercent, cityStateZip)) {
      case TaxRule::Ask:
        inputState.allowedChars = "1234567890.";
        InputLine("Enter Sales Tax (EX 7.25): @X0B", 5, 11);
        inputState.allowedChars = inputState.allCharacters;
        shopSettings.taxRate = TaxRateFromPercent(inputState.inputText);
        break;
      case TaxRule::None:
        shopSettings.taxRate = 0;
        break;
      case TaxRule::Fixed:
        shopSettings.taxRate = TaxRateFromPercent(shopSettings.taxPercent);
        break;
    }
    inputState.upcaseOnEnter = false;
    NewLines(1);
    InputLine("Everything Correct? ", -1, 15);
    if (inputState.inputText == "Y" || inputState.inputText == "y") {
      orderForm.shipName = FixedText(answers[0], kShipWidth);
      orderForm.shipStreet = FixedText(answers[1], kShipWidth);
      orderForm.shipStreet2 = FixedText(answers[2], kShipWidth);
      orderForm.shipCityStateZip = FixedText(cityStateZip, kShipWidth);
      return;
    }
  }
}

void OrderMenu() {
  for (;;) {
    ClearScreen();
    if (TrimRight(orderForm.shipName).empty()) {
      const std::string blanks(kShipWidth, ' ');
      orderForm.shipName = orderForm.shipStreet = blanks;
      orderForm.shipStreet2 = orderForm.shipCityStateZip = blanks;
    }
    PrintLine(std::string(18, ' ') + kBoxTopLeft + BoxLine(41) + kBoxTopRight, 0, 1, 14);
    for (const auto& item : kMenuItems)
      PrintLine(std::string(kMenuItemStart) + item[0] + item[1], 0, 1, 14);
    PrintLine(std::string(18, ' ') + kBoxBottomLeft + BoxLine(41) + kBoxBottomRight, 0, 1, 14);

    std::string choice;
    do {
      InputLine("                                 Enter Choice: ", -1, 15);
      choice = UpperCase(inputState.inputText);
    } while (!choice.empty() && std::string(kMenuChoices).find(choice) == std::string::npos);
    if (choice.empty()) continue;
    NewLines(1);

    if (choice == "Q") return;
    if (choice == "V") PrintOrderForm(false);
    if (choice == "D") DeleteOneEntry();
    if (choice == "C") ClearAllEntries();
    if (choice == "F") FillNameAddress();
    if (choice == "R") {
      if (TrimRight(orderForm.shipCityStateZip).empty())
        ShowMessage("Please <F>ill out name/address first.", 0, 12, 3);
      else
        ReceiveOrderForm();
    }
  }
}

}  // namespace shop
