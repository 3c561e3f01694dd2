// The door's main routine: start-up, the welcome screen and the main menu
// with its store prompt.
#pragma once
#include <string>

namespace shop {

// What the store prompt takes: at most 8 of these, so no drive, path or
// extension can be typed.
constexpr const char* kStoreNameChars =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZ1234567890abcdefghijklmnopqrstuvwxyz_";
constexpr int kStoreNameLength = 8;

// Never returns: the program ends through "QUIT" or the door's own ends.
[[noreturn]] void RunShop(const std::string& commandTail);
// The main menu until the caller quits.
[[noreturn]] void MainMenu();
void ShowHelp();
// The store prompt's text for the minutes left.
std::string StorePrompt(int minutesLeft);

}  // namespace shop
