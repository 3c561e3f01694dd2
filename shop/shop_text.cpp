// Small text helpers of the shop.
#include "shop/shop_text.h"

namespace shop {

std::string RightJustify(const std::string& text, size_t width) {
  return text.size() >= width ? text : std::string(width - text.size(), ' ') + text;
}

std::string BoxLine(int count) {
  return std::string(static_cast<size_t>(count), kBoxHorizontal);
}

}  // namespace shop
