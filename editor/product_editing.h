// The product editing session: step through the products, find one by
// reference ID, edit one, add one (with its description lines wrapping
// into the next line), mark one deleted, or sort and pack the store.
#pragma once
#include <cstdint>

namespace editor {

// The session's command loop, until Q. `currentProduct` is changed in place.
void EditProducts(int16_t& currentProduct);

// Appends description lines 1 to `count` (at most 7) of the current
// product as new data records and points the product's line numbers at
// them; the line numbers above `count` stay. False, with nothing written,
// when the data file has no room left for them.
bool SaveProductLines(int count);

}  // namespace editor
