// The order form as the caller should see it, line by line in UTF-8, for
// the tests that print one: the box, the products, the remit and ship-to
// columns beside the totals. Needs no test framework.
#pragma once
#include <array>
#include <string>
#include <vector>

namespace testsupport {

// `text` padded or cut to `width`.
inline std::string Pad(const std::string& text, size_t width) {
  std::string result = text.substr(0, width);
  result.resize(width, ' ');
  return result;
}

// `count` horizontal box lines.
inline std::string H(int count) {
  std::string line;
  for (int i = 0; i < count; ++i) line += "─";
  return line;
}

struct ExpectedOrderForm {
  std::string title;  // the 72 characters between the box's sides
  struct Item {
    std::string order, description, price;
  };
  std::vector<Item> items;
  std::array<std::string, 5> remitTo, shipTo;  // each column as it stands, gaps closed
  std::string subTotal, tax, shipping, total;

  // The form's lines, from the box's top to its bottom.
  std::vector<std::string> Lines() const {
    std::vector<std::string> lines = {
        " ┌" + H(76) + "┐",
        " │  " + title + "  │",
        " ├" + H(8) + "┬" + H(57) + "┬" + H(9) + "┤",
        " │ ORDER# │ DESCRIPTION" + std::string(45, ' ') + "│   PRICE │",
        " │        │" + std::string(57, ' ') + "│         │",
    };
    for (const Item& item : items)
      lines.push_back(" │ " + item.order + " │  " + Pad(item.description, 54) + " │ " +
                      Right(item.price, 7) + " │");
    lines.push_back(" ├" + H(8) + "┴" + H(57) + "┴ ─ ─ ─ ─ ┤");
    const std::string totals[5] = {"   SUB-TOTAL " + Right(subTotal, 8),
                                   "         TAX " + Right(tax, 8),
                                   "    SHIPPING " + Right(shipping, 8), std::string(21, ' '),
                                   "       TOTAL " + Right(total, 8)};
    for (size_t k = 0; k < 5; ++k)
      lines.push_back(" │ " + Pad(remitTo[k], 25) + "   " + Pad(shipTo[k], 25) + totals[k] + " │");
    lines.push_back(" └" + H(76) + "┘");
    return lines;
  }

 private:
  static std::string Right(const std::string& text, size_t width) {
    return text.size() >= width ? text : std::string(width - text.size(), ' ') + text;
  }
};

}  // namespace testsupport
