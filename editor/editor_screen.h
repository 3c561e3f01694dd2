// The editor's state and its one screen: the command panel, the store
// panel with the message area, the product panel, and the notice bar.
#pragma once
#include <cstdint>
#include <string>

#include "store/store_files.h"
#include "store/store_replace.h"

namespace editor {

constexpr const char* kNoStore = "<None>";

// The editor's state, one for the whole run.
struct EditorState {
  std::string currentStore = kNoStore;    // the open store's name, or "<None>"
  long totalProducts = 0;                 // index records of the open store
  int16_t currentProduct = 0;             // the product shown; 0: none
  store::StoreFiles files;                // both closed while no store is open
  store::StoreWriter writer;              // the store's writer lock, while it is open
  store::StoreIndexRecord productBuffer;  // every product read and written passes here
  std::string descriptionLines[store::kDescriptionLines];
};
// The message area: rows 5 to 8, columns 28 to 79.
constexpr int kMessageTop = 5;
constexpr int kMessageBottom = 8;
constexpr int kMessageLeft = 28;
constexpr int kMessageRight = 79;
constexpr int kMessageColumn = 30;  // where prompts and messages start

// Where the command key is typed, on the main screen and in the editing
// session alike.
constexpr int kCommandRow = 8;
constexpr int kCommandColumn = 17;

// The maker's notice on row 25.
constexpr const char* kMakersNotice = "Shopwick Editor 1.0 - store catalogue maintenance";

// Paints rows 1 to 23 (the panels with empty value fields).
void DrawEditorScreen();
// Row 25: the notice bar.
void DrawNoticeBar();
// The screen with the current store's name and product count.
void ShowStoreHeader();
// The header and the current product.
void ShowStore();
// Product n in the product panel (nothing for 0); reads it into
// productBuffer and its lines into descriptionLines.
void ShowProduct(int n);
void ClearMessageArea();

}  // namespace editor
