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
#include "shop/store_log.h"
#include "text/number_text.h"

namespace shop {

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

// Where the list stands: the record at the slot being filled, and what the
// page shown so far holds.
struct ListPage {
  long current = 1;
  int slot = 1;
  // The record shown at each slot of the page; entry 0 stays 0.
  long records[kPageSlots + 1] = {};
  // Deleted records passed over on the current page: going back to the
  // page's start must pass over them too, or the page shown "again" would
  // begin that many products later.
  long skipped = 0;
};

// Lists the product at the page's slot, passing over deleted records.
void ListProduct(ListPage& page, long count) {
  store::StoreIndexRecord record = store::StoreReadProduct(openStore.files, page.current);
  while (store::IsDeletedProduct(record) && page.current < count) {
    record = store::StoreReadProduct(openStore.files, ++page.current);
    ++page.skipped;
  }
  if (page.slot == 1) door::PrintLine(kListHeader, {.colour = 10, .newlines = 1});
  // Only the store's last record can still be a deleted one here: it is
  // left out, and its slot holds no product.
  bool listed = !store::IsDeletedProduct(record);
  if (listed) door::PrintLine(ProductListLine(page.slot, record), {.colour = 13, .newlines = 1});
  if (page.slot >= 1) page.records[page.slot] = listed ? page.current : 0;
}

// Back to the record before the page's first, so the page is listed again.
void BackToPageStart(ListPage& page) {
  page.current -= page.slot + page.skipped;
}

bool IsPageAnswer(const std::string& answer) {
  return !answer.empty() && std::string(kPageAnswers).find(answer) != std::string::npos;
}

// A product number answered at the page: shows that product, then the page
// again. False when the answer is no number of a slot on the page.
bool ViewChosenProduct(ListPage& page, double chosen) {
  if (!(chosen > 0 && chosen < page.slot + 1)) return false;
  long n = std::lrint(chosen);  // halves to even
  ViewProduct(n >= 1 && n <= page.slot ? page.records[n] : 0);
  BackToPageStart(page);
  page.slot = 0;
  page.skipped = 0;
  if (page.current < 1) page.current = 0;
  return true;
}

// Asks at the end of a page until the answer is one that moves through the
// list; a product viewed on the way counts as "N".
std::string PageAnswer(ListPage& page) {
  for (;;) {
    door::PrintLine(kPageChoices, {.colour = 12});
    std::string answer =
        text::UpperCase(door::InputLine(kPagePrompt, {.maxLength = 2, .promptColour = 14}));
    if (ViewChosenProduct(page, text::NumberValue(answer))) answer = "N";
    if (IsPageAnswer(answer)) return answer;
  }
}

bool AbortConfirmed() {
  const std::string answer = door::InputLine(
      kAbortQuestion, {.maxLength = door::kSingleKey, .promptColour = 12, .newlineOnEnter = false});
  return answer == "y" || answer == "Y";
}

// The caller's answer at the end of a page, followed; true when they leave
// the store.
bool TurnPage(ListPage& page, long count) {
  const std::string answer = PageAnswer(page);
  bool leaving = answer == "Q";
  if (answer == "P") {
    page.current = page.current < 41 ? 0 : page.current - 40;
    ClearPage(page.records);
  } else if (answer == "N") {
    if (page.current == count) BackToPageStart(page);  // the last page again
    ClearPage(page.records);
  } else if (answer == "O") {
    OrderMenu();
    BackToPageStart(page);
  } else if (answer == "Q" && orderForm.entryCount > 0) {
    leaving = AbortConfirmed();
    BackToPageStart(page);
  }
  if (page.current < 0) page.current = 0;
  door::ClearScreen();
  page.slot = 0;
  page.skipped = 0;
  return leaving;
}

}  // namespace

bool OpenStoreFiles() {
  store::StoreClose(openStore.files);
  store::StoreOpen(shopSettings.storeName, openStore.files);
  openStore.indexCount = store::StoreProductCount(openStore.files);
  openStore.dataCount = store::StoreLineCount(openStore.files);
  if (openStore.indexCount > 0 && store::StoreLengthsValid(openStore.files)) return true;
  LogRefusedStore(shopSettings.storeName, openStore.files);
  door::PrintLine("Sorry, Can't seem to enter that store.  It's either Empty, Closed Down,",
                  {.colour = 12, .newlines = 1});
  door::PrintLine("or it has been Vandalized. ", {.colour = 12, .newlines = 1});
  door::Pause(3);
  return false;
}

std::string ProductListLine(int slot, const store::StoreIndexRecord& record) {
  return TwoDigits(slot) + "  @X0C" + record.referenceId + "  @X0B" + record.shortDescription +
         "    @X0E" + FormatPrice(record.price);
}

void ProductScreenLines(const store::StoreIndexRecord& record,
                        const std::string description[store::kDescriptionLines],
                        std::string lines[12]) {
  const std::string side = std::string(" ") + kBoxVertical + "  ";
  const std::string end = std::string("@X09  ") + kBoxVertical;
  lines[0] = std::string(" ") + kBoxTopLeft + BoxLine(76) + kBoxTopRight;
  lines[1] = side + "@X0B" + record.shortDescription + std::string(6, ' ') + "@X04REF#  @X0C" +
             RightJustify(text::TrimRight(record.referenceId), 6) + end;
  lines[2] = side + std::string(59, ' ') + "@X0FCOST:@X0F" + FormatPrice(record.price) + end;
  lines[3] = side + std::string(72, ' ') + "  " + kBoxVertical;
  for (int k = 0; k < store::kDescriptionLines; ++k)
    lines[4 + k] = side + "@X0E" + description[k] + end;
  lines[11] = std::string(" ") + kBoxBottomLeft + BoxLine(76) + kBoxBottomRight;
}

void ViewProduct(long recordNumber) {
  door::ClearScreen();
  if (recordNumber < 1 || recordNumber > openStore.indexCount) return;
  store::StoreIndexRecord record = store::StoreReadProduct(openStore.files, recordNumber);
  std::string description[store::kDescriptionLines];
  store::StoreReadDescription(openStore.files, record, description);
  std::string lines[12];
  ProductScreenLines(record, description, lines);
  for (const std::string& line : lines) door::PrintLine(line, {.colour = 9, .newlines = 1});
  door::NewLines(2);
  const std::string answer =
      door::InputLine(kOrderPrompt, {.maxLength = door::kSingleKey, .promptColour = 13});
  if (answer != "O" && answer != "o") return;
  std::string message = AddOrderEntry(recordNumber);
  door::NewLines(3);
  door::CentreText(message, {.colour = 7});
  door::Pause(3);
}

void BrowseStore() {
  if (!OpenStoreFiles()) return;
  const long count = openStore.indexCount;
  door::ClearScreen();
  ListPage page;
  for (;;) {
    ListProduct(page, count);
    if (page.slot == kPageSlots || page.current == count) {
      door::NewLines(1);
      if (TurnPage(page, count)) {
        orderForm.entryCount = 0;
        return;
      }
    }
    if (page.current < count) {
      ++page.slot;
      ++page.current;
    }
  }
}

}  // namespace shop
