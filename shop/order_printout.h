// The printed order form: its lines, totals and address columns, shown on
// the screen (View) or sent for the caller's capture (Receive).
#pragma once
#include <string>
#include <vector>

#include "shop/money.h"
#include "store/store_files.h"

namespace shop {

constexpr int kTitleWidth = 72;
constexpr int kColumnLines = 6;
// View stops for the More prompt after this many lines of the form.
constexpr int kViewLinesPerScreen = 22;

// The title line's text: board, store and " Order Form", cut to 72
// characters, centred and padded to 72.
std::string OrderFormTitle(const std::string& boardName, const std::string& storeName);

// Closes the gaps of an address column in one pass: a blank line takes
// the text of the line below it.
void CloseColumnGaps(std::string column[kColumnLines]);

// Every line of the form (door texts) for these products (in order),
// totals and address columns (gaps already closed): the remit address on
// the left is the shop's text, the ship-to column on the right the
// caller's, which prints exactly as typed.
std::vector<std::string> OrderFormLines(const std::string& title,
                                        const std::vector<store::StoreIndexRecord>& products,
                                        const OrderTotals& totals, float shippingCharge,
                                        const std::string left[kColumnLines],
                                        const std::string shipTo[kColumnLines]);

// The form of the current order: on the screen with capture off, or for
// the capture with "Order.Inf" after it.
void PrintOrderForm(bool capture);
// The Receive steps: no colour, the capture prompts around the form.
void ReceiveOrderForm();

}  // namespace shop
