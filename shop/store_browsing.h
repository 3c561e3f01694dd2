// Browsing a store: opening its files, the product list twenty to a page,
// the product screen and the offer to order.
#pragma once
#include <string>

#include "store/store_files.h"

namespace shop {

// The store the caller is in (or was in last): both files stay open until
// another store is opened.
struct OpenStore {
  store::StoreFiles files;
  long indexCount = 0;  // index records
  long dataCount = 0;   // description lines
};

constexpr int kPageSlots = 20;

// Opens the files of shopSettings.storeName; false (after the refusal
// message) when the store is empty or damaged.
bool OpenStoreFiles();
// The product list of shopSettings.storeName until the caller leaves it;
// leaving empties the order form.
void BrowseStore();
// The full product screen of index record `recordNumber` (0 shows nothing)
// and the offer to put it on the order form.
void ViewProduct(long recordNumber);

// The list line of a product at a slot.
std::string ProductListLine(int slot, const store::StoreIndexRecord& record);
// The twelve lines of the product screen.
void ProductScreenLines(const store::StoreIndexRecord& record,
                        const std::string description[store::kDescriptionLines],
                        std::string lines[12]);

}  // namespace shop
