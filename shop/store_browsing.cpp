// Browsing a store: the product list twenty to a page with its paging
// answers, and the product screen with the offer to order.
#include "shop/store_browsing.h"

#include <cmath>

#include "door/caller_output.h"
#include "door/door_state.h"
#include "door/line_input.h"
#include "shop/money.h"
#include "shop/order_form.h"
#include "shop/shop_settings.h"
#include "shop/shop_state.h"
#include "shop/shop_text.h"
#include "text/number_text.h"

namespace shop {

using namespace store;
using namespace door;
using namespace text;

namespace {

const char* const kListHeader =
    "##  ORDER#  DESCRIPTION                                                  PRICE";
const char* const kPageChoices = "N@X0Eext   @X0CP@X0Erevious   @X0C#";
const char* const kPagePrompt =
    "@X0E = Number to view   @X0CO@X0Erder Menu   @X0CQ@X0Euit   @X03: ";
const char* const kAbortQuestion = "Abort <This will erase all orders you have chosen> ? ";
const char* const kOrderPrompt =
    "            Hit any key to Return to List, or Type @X0BO@X0D to Order:  ";

// The answers that move through the list: one of these letters or two
// neighbouring ones, or a blank.
const char* const kPageAnswers = "PNQO ";

std::string TwoDigits(int number) {
  std::string text = std::to_string(number);
  return text.size() < 2 ? "0" + text : text;
}

void ClearPage(long (&pageRecords)[kPageSlots + 1]) {
  for (long& entry : pageRecords) entry = 0;
}

}  // namespace

bool OpenStoreFiles() {
  StoreClose(openStore.files);
  StoreOpen(shopSettings.storeName, openStore.files);
  openStore.indexCount = StoreProductCount(openStore.files);
  openStore.dataCount = StoreLineCount(openStore.files);
  if (openStore.indexCount > 0 && StoreLengthsValid(openStore.files)) return true;
  PrintLine("Sorry, Can't seem to enter that store.  It's either Empty, Closed Down,", 0, 1, 12);
  PrintLine("or it has been Vandalized. ", 0, 1, 12);
  Pause(3);
  return false;
}

std::string ProductListLine(int slot, const StoreIndexRecord& record) {
  return TwoDigits(slot) + "  @X0C" + record.referenceId + "  @X0B" + record.shortDescription +
         "    @X0E" + FormatPrice(record.price);
}

void ProductScreenLines(const StoreIndexRecord& record,
                        const std::string description[kDescriptionLines], std::string lines[12]) {
  const std::string side = std::string(" ") + kBoxVertical + "  ";
  const std::string end = std::string("@X09  ") + kBoxVertical;
  lines[0] = std::string(" ") + kBoxTopLeft + BoxLine(76) + kBoxTopRight;
  lines[1] = side + "@X0B" + record.shortDescription + std::string(6, ' ') + "@X04REF#  @X0C" +
             RightJustify(TrimRight(record.referenceId), 6) + end;
  lines[2] = side + std::string(59, ' ') + "@X0FCOST:@X0F" + FormatPrice(record.price) + end;
  lines[3] = side + std::string(72, ' ') + "  " + kBoxVertical;
  for (int k = 0; k < kDescriptionLines; ++k) lines[4 + k] = side + "@X0E" + description[k] + end;
  lines[11] = std::string(" ") + kBoxBottomLeft + BoxLine(76) + kBoxBottomRight;
}

void ViewProduct(long recordNumber) {
  ClearScreen();
  if (recordNumber < 1 || recordNumber > openStore.indexCount) return;
  StoreIndexRecord record = StoreReadProduct(openStore.files, recordNumber);
  std::string description[kDescriptionLines];
  StoreReadDescription(openStore.files, record, description);
  std::string lines[12];
  ProductScreenLines(record, description, lines);
  for (const std::string& line : lines) PrintLine(line, 0, 1, 9);
  NewLines(2);
  InputLine(kOrderPrompt, -1, 13);
  if (inputState.inputText != "O" && inputState.inputText != "o") return;
  std::string message = AddOrderEntry(recordNumber);
  NewLines(3);
  CentreText(message);
  PrintLine(message, 0, 0, 7);
  Pause(3);
}

void BrowseStore() {
  if (!OpenStoreFiles()) return;
  const long count = openStore.indexCount;
  ClearScreen();
  long current = 1;
  int slot = 1;
  // The record shown at each slot of the page; entry 0 stays 0.
  long pageRecords[kPageSlots + 1] = {};
  std::string answer;
  // Deleted records passed over on the current page: going back to the
  // page's start must pass over them too, or the page shown "again" would
  // begin that many products later.
  long skipped = 0;

  for (;;) {
    StoreIndexRecord record = StoreReadProduct(openStore.files, current);
    while (IsDeletedProduct(record) && current < count) {
      record = StoreReadProduct(openStore.files, ++current);
      ++skipped;
    }
    if (slot == 1) PrintLine(kListHeader, 0, 1, 10);
    // Only the store's last record can still be a deleted one here: it is
    // left out, and its slot holds no product.
    bool listed = !IsDeletedProduct(record);
    if (listed) PrintLine(ProductListLine(slot, record), 0, 1, 13);
    if (slot >= 1) pageRecords[slot] = listed ? current : 0;

    if (slot == kPageSlots || current == count) {
      NewLines(1);
      for (;;) {
        PrintLine(kPageChoices, 0, 0, 12);
        InputLine(kPagePrompt, 2, 14);
        answer = UpperCase(inputState.inputText);
        double chosen = NumberValue(answer);
        if (chosen > 0 && chosen < slot + 1) {
          long n = std::lrint(chosen);  // halves to even
          ViewProduct(n >= 1 && n <= slot ? pageRecords[n] : 0);
          current -= slot + skipped;
          slot = 0;
          skipped = 0;
          if (current < 1) current = 0;
          answer = "N";
        }
        if (!answer.empty() && std::string(kPageAnswers).find(answer) != std::string::npos) break;
      }
      if (answer == "P") {
        current = current < 41 ? 0 : current - 40;
        ClearPage(pageRecords);
        slot = 0;
      } else if (answer == "N") {
        if (current == count) current -= slot + skipped;  // the last page again
        ClearPage(pageRecords);
        slot = 0;
      } else if (answer == "O") {
        OrderMenu();
        current -= slot + skipped;
        slot = 0;
        answer.clear();
      } else if (answer == "Q" && orderForm.entryCount > 0) {
        inputState.noNewlineOnEnter = true;
        InputLine(kAbortQuestion, -1, 12);
        if (inputState.inputText != "y" && inputState.inputText != "Y") answer.clear();
        current -= slot + skipped;
      }
      if (current < 0) current = 0;
      ClearScreen();
      slot = 0;
      skipped = 0;
    }

    if (current < count) {
      ++slot;
      ++current;
    }
    if (answer == "Q") {
      orderForm.entryCount = 0;
      return;
    }
  }
}

}  // namespace shop
