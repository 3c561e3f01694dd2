// The printed order form: lines, totals, address columns, and the View and
// Receive ways of printing it.
#include "shop/order_printout.h"

#include "door/caller_output.h"
#include "door/caller_record.h"
#include "door/display_files.h"
#include "door/door_init.h"
#include "door/door_state.h"
#include "door/dos_services.h"
#include "door/line_input.h"
#include "shop/order_form.h"
#include "shop/orders_file.h"
#include "shop/shop_settings.h"
#include "shop/shop_state.h"
#include "shop/shop_text.h"
#include "shop/store_browsing.h"

namespace shop {

namespace {

// Builds the order form as lines of door text in a box 79 columns wide and sends them to the
// caller. PrintOrderForm reads the ordered products again from the open store, computes the
// totals, fills both address columns and closes their gaps, then OrderFormLines sets it all into
// the box. A view pauses by the screenful; ReceiveOrderForm runs the form through without a stop,
// graphics off, and the same lines then go on to the orders file.
std::string Framed(char left, const std::string& middle, char right) {
  return std::string(" ") + left + middle + right;
}

// With a label of 12 characters and a price of 8, everything but the addresses takes 26 of the 76
// columns between the borders, so the two address texts must come padded to 50 together. Colour
// codes take no column.
std::string TotalsLine(const std::string& left, const std::string& right, const char* label,
                       float amount) {
  return std::string(" ") + kBoxVertical + " @X0F" + left + "   @X0F" + right + "@X0A" + label +
         " @X0F" + FormatPrice(amount) + "@X0E " + kBoxVertical;
}

}  // namespace

std::string OrderFormTitle(const std::string& boardName, const std::string& storeName) {
  // The cut comes first, so the unsigned subtraction below cannot wrap. A board "Elm BBS" and a
  // store "Teas" give 25 characters: 23 blanks go in front and FixedText fills the last 24.
  std::string title = (boardName + " - " + storeName + " Order Form").substr(0, kTitleWidth);
  title = std::string((kTitleWidth - title.size()) / 2, ' ') + title;
  return door::FixedText(title, kTitleWidth);
}

void CloseColumnGaps(std::string column[kColumnLines]) {
  // A blank moves on down with the pass: if only the second line is empty, the third goes up, then
  // the fourth takes the third's place, until the blank reaches the bottom.
  for (int k = 0; k < kColumnLines - 1; ++k) {
    if (text::TrimRight(column[k]).empty()) {
      column[k] = column[k + 1];
      column[k + 1] = std::string(kRemitWidth, ' ');
    }
  }
}

std::vector<std::string> OrderFormLines(const std::string& title,
                                        const std::vector<store::StoreIndexRecord>& products,
                                        const OrderTotals& totals, float shippingCharge,
                                        const std::string left[kColumnLines],
                                        const std::string shipTo[kColumnLines]) {
  // The ship-to column is what the caller typed: it prints as it is.
  std::string right[kColumnLines];
  for (int k = 0; k < kColumnLines; ++k) right[k] = door::CallerText(shipTo[k]);
  const std::string bar(1, kBoxVertical);
  std::vector<std::string> lines;
  lines.push_back(Framed(kBoxTopLeft, BoxLine(76), kBoxTopRight));
  lines.push_back(" " + bar + "  @X0B" + title + "@X0E  " + bar);
  lines.push_back(Framed(kBoxLeftTee,
                         BoxLine(8) + kBoxDownTee + BoxLine(57) + kBoxDownTee + BoxLine(9),
                         kBoxRightTee));
  // The columns are 8, 57 and 9 wide and, with the two bars between them, come to the 76 of the
  // top edge. A new width has to be changed in every row.
  lines.push_back(" " + bar + "@X0B ORDER#" + "@X0E " + bar + "@X0B DESCRIPTION" +
                  std::string(45, ' ') + "@X0E" + bar + "  @X0B PRICE" + "@X0E " + bar);
  lines.push_back(" " + bar + std::string(8, ' ') + bar + std::string(57, ' ') + bar +
                  std::string(9, ' ') + bar);
  // Nothing is padded here: the row keeps to its columns only with a reference of 6 characters, a
  // description of 55 and a price of 8.
  for (const store::StoreIndexRecord& product : products)
    lines.push_back("@X0E " + bar + " @X0C" + product.referenceId + "@X0E " + bar + "  @X0D" +
                    product.shortDescription + "@X0E " + bar + "@X0F" + FormatPrice(product.price) +
                    "@X0E " + bar);
  std::string dashes;
  for (int i = 0; i < 4; ++i) dashes += std::string(" ") + kBoxHorizontal;
  lines.push_back(Framed(
      kBoxLeftTee, BoxLine(8) + kBoxUpTee + BoxLine(57) + kBoxUpTee + dashes + " ", kBoxRightTee));
  lines.push_back(TotalsLine(left[0], right[0], "   SUB-TOTAL", totals.subTotal));
  lines.push_back(TotalsLine(left[1], right[1], "         TAX", totals.tax));
  lines.push_back(TotalsLine(left[2], right[2], "    SHIPPING", shippingCharge));
  // This address line has no amount, so 22 blanks fill the place that label, price and their
  // blanks take in the other rows.
  lines.push_back(" " + bar + " @X0F" + left[3] + "   @X0F" + right[3] + "@X0E" +
                  std::string(22, ' ') + bar);
  lines.push_back(TotalsLine(left[4], right[4], "       TOTAL", totals.total));
  lines.push_back(Framed(kBoxBottomLeft, BoxLine(76), kBoxBottomRight));
  return lines;
}

void PrintOrderForm(bool capture) {
  if (capture) door::NewLines(2);
  std::vector<store::StoreIndexRecord> products;
  std::vector<float> prices;
  for (int i = 0; i < orderForm.entryCount; ++i) {
    products.push_back(store::StoreReadProduct(openStore.files, orderForm.entries[i]));
    prices.push_back(products.back().price);
  }
  OrderTotals totals = ComputeTotals(prices.data(), static_cast<int>(prices.size()),
                                     shopSettings.taxRate, shopSettings.shippingCharge);

  std::string left[kColumnLines], right[kColumnLines];
  for (int k = 0; k < kRemitLines; ++k)
    left[k] = door::FixedText(shopSettings.remitAddress[k], kRemitWidth);
  // The sixth line is never printed; it gives a blank fifth line something below it to take.
  left[5] = std::string(kRemitWidth, ' ');
  right[0] = door::FixedText("SHIP TO:  ", kShipWidth);
  right[1] = door::FixedText(orderForm.shipName, kShipWidth);
  right[2] = door::FixedText(orderForm.shipStreet, kShipWidth);
  right[3] = door::FixedText(orderForm.shipStreet2, kShipWidth);
  right[4] = door::FixedText(orderForm.shipCityStateZip, kShipWidth);
  right[5] = std::string(kShipWidth, ' ');
  CloseColumnGaps(left);
  CloseColumnGaps(right);

  std::vector<std::string> lines =
      OrderFormLines(OrderFormTitle(door::doorSession.boardName, shopSettings.storeName), products,
                     totals, shopSettings.shippingCharge, left, right);

  if (!capture) door::ClearScreen();
  int shown = 0;
  bool continuous = capture;
  for (const std::string& line : lines) {
    door::PrintLine(line, {.colour = 14, .newlines = 1});
    // The form has 12 lines besides its products: ten products make 22 and end without a prompt,
    // eleven make 23 and stop before the last line.
    ++shown;
    // On the screen a long form stops every screenful; a capture never does.
    if (!continuous && shown % kViewLinesPerScreen == 0 && shown < static_cast<int>(lines.size())) {
      const std::string answer = door::MorePrompt();
      // N skips only the remaining lines; the closing key prompt still follows.
      if (answer == "N") break;
      if (answer == "C") continuous = true;
    }
  }
  // An empty form is no order: the caller receives it, the file does not.
  if (capture && !products.empty()) shop::KeepReceivedOrder(lines);
  if (capture && door::FileExists("Order.Inf")) door::ShowFile("order.inf");
  if (!capture) door::PressAnyKey();
  if (capture) door::NewLines(1);
}

void ReceiveOrderForm() {
  door::GraphicsOff();  // no colour sequences into the capture
  const door::InputOptions anyKey{.maxLength = door::kSingleKey, .promptColour = 11};
  door::InputLine("Turn your Capture on and then Press Any Key to Continue", anyKey);
  door::EraseLine();
  PrintOrderForm(true);
  door::InputLine("Turn your Capture Off and then Press Any Key to Continue ", anyKey);
  door::GraphicsBack();
}

}  // namespace shop
