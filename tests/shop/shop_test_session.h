// The shop tests' session: the shared door set-up with a remote caller
// without ANSI on the line in memory (so everything the caller receives is
// plain text to read back), store fixtures, and keys that the caller types
// one at a time while the door waits.
#pragma once
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "pc/bios.h"
#include "pc/clock.h"
#include "pc/display.h"
#include "pc/dos.h"
#include "pc/dos_files.h"
#include "shop/main_menu.h"
#include "shop/shop_settings.h"
#include "shop/shop_state.h"
#include "shop/store_browsing.h"
#include "store/store_files.h"
#include "tests/door_session_fixture.h"

using namespace store;
using namespace door;
using namespace shop;

namespace shoptest {

struct Product {
  Product(std::string reference, std::string description, float cost,
          std::vector<int16_t> lines = {})
      : referenceId(std::move(reference)),
        shortDescription(std::move(description)),
        price(cost),
        lineNumbers(std::move(lines)) {}
  std::string referenceId;
  std::string shortDescription;
  float price = 0;
  std::vector<int16_t> lineNumbers;  // up to 7; the rest are 0
  bool deleted = false;
};

class ShopTest : public testsupport::DoorSessionTest {
 protected:
  ShopTest() : DoorSessionTest("shop") {}
  void SetUp() override { Boot(); }
  void TearDown() override {
    // SHOP_TEST_TRANSCRIPT=1 shows what the caller received, for a failing test.
    // and every screen the local side showed at a wait.
    if (std::getenv("SHOP_TEST_TRANSCRIPT")) {
      std::fprintf(stderr, "%s\n", Sent().c_str());
      for (const std::string& screen : screensSeen_)
        std::fprintf(stderr, "----\n%s", screen.c_str());
    }
    DoorSessionTest::TearDown();
    shop::ResetState();
    pc::FileCloseAll();
  }

  // `localKeys`: a script for the local keyboard in the PC_KEYS form, typed
  // by the machine itself.
  void Boot(const std::string& localKeys = "") {
    script_.clear();
    shop::ResetState();
    pc::Settings settings;
    settings.keys = localKeys;
    BootSession(settings);
    doorSession.boardName = "The Lamplight BBS";
    callerRecord.graphics = 0;
    callerRecord.sessionDeadline = 1200;  // 20:00, long after any test
    inputState.inputColour = 10;
    for (std::string& line : shopSettings.remitAddress) line = std::string(25, ' ');
    MakeRemote();
  }

  // The caller types these characters, one at each wait of the door.
  void Type(const std::string& keys) {
    for (char c : keys) script_.push_back(std::string(1, c));
  }
  bool AllTyped() const {
    return script_.empty() && !CallerKeysWaiting() && pc::BiosKeyCount() == 0 &&
           pc::BiosScriptKeysLeft() == 0;
  }
  // The screen as it stood at the first wait at which it showed `text`.
  void SnapshotWhenShown(const std::string& text) {
    snapshotWhen_ = text;
    snapshot_.clear();
  }
  const std::string& Snapshot() const { return snapshot_; }

  // Everything the caller has received cut into screens at each
  // clear-screen (form feed).
  std::vector<std::string> Screens() const { return Split(Sent(), "\f"); }
  static std::vector<std::string> Lines(const std::string& text) { return Split(text, "\r\n"); }
  static bool Contains(const std::string& text, const std::string& piece) {
    return text.find(piece) != std::string::npos;
  }

  // A store's two files, written through the store code.
  static void MakeStore(const std::string& name, const std::vector<Product>& products,
                        const std::vector<std::string>& dataLines = {}) {
    std::filesystem::remove(name + ".IDX");
    std::filesystem::remove(name + ".DAT");
    StoreFiles files;
    StoreOpen(name, files);
    long number = 0;
    for (const Product& product : products) {
      StoreIndexRecord record;
      record.referenceId = product.referenceId;
      record.shortDescription = product.shortDescription;
      record.price = product.price;
      for (size_t k = 0; k < product.lineNumbers.size() && k < 7; ++k)
        record.lineNumbers[k] = product.lineNumbers[k];
      if (product.deleted) MarkDeleted(record);
      StoreWriteProduct(files, ++number, record);
    }
    for (size_t i = 0; i < dataLines.size(); ++i)
      StoreWriteLine(files, static_cast<long>(i) + 1, dataLines[i]);
    StoreClose(files);
  }
  // Products P00001, P00002, ... costing 1, 2, ... dollars.
  static std::vector<Product> NumberedProducts(int count) {
    std::vector<Product> products;
    for (int n = 1; n <= count; ++n)
      products.push_back({Reference(n), "Product number " + std::to_string(n), float(n)});
    return products;
  }
  static std::string Reference(int n) {
    std::string digits = std::to_string(n);
    return "P" + std::string(5 - digits.size(), '0') + digits;
  }

  // Opens a store as browsing does, without the list.
  static void EnterStore(const std::string& name) {
    shopSettings.storeName = name;
    ASSERT_TRUE(OpenStoreFiles());
  }

 private:
  static std::vector<std::string> Split(const std::string& text, const std::string& separator) {
    std::vector<std::string> pieces;
    size_t start = 0;
    for (;;) {
      size_t end = text.find(separator, start);
      pieces.push_back(text.substr(start, end - start));
      if (end == std::string::npos) return pieces;
      start = end + separator.size();
    }
  }

  // A key is typed only at a wait with the screen and the line quiet since
  // the last wait (the door is waiting, not printing and peeking at the
  // keys), and only once the key before it has been taken. Waits that type
  // nothing let time pass, so pauses end, and a door still waiting once
  // every key is typed ends by its keyboard time-out.
  void AtWait() override {
    std::string screen = pc::ScreenText();
    bool received = CallerReceivedMore();
    bool quiet = screen == lastScreen_ && !received;
    if (screen != lastScreen_ && std::getenv("SHOP_TEST_TRANSCRIPT"))
      screensSeen_.push_back(screen);
    lastScreen_ = screen;
    if (!snapshotWhen_.empty() && snapshot_.empty() &&
        screen.find(snapshotWhen_) != std::string::npos)
      snapshot_ = screen;
    bool keyWaiting = CallerKeysWaiting();
    if (!quiet || keyWaiting || script_.empty()) {
      pc::AdvanceClock(0.5);
      if (script_.empty() && ++idleWaits_ > 100000)
        throw std::runtime_error("the door waits, but no key is left");
      return;
    }
    idleWaits_ = 0;
    line_.Type(script_.front());
    script_.pop_front();
  }

  std::deque<std::string> script_;
  std::string snapshotWhen_, snapshot_;
  std::string lastScreen_;
  std::vector<std::string> screensSeen_;
  int idleWaits_ = 0;
};

}  // namespace shoptest
