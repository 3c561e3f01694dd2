// The door's main routine: start-up, the welcome screen and the main menu
// with its store prompt.
#pragma once
#include <string>

namespace shop {

// Never returns: the program ends through "QUIT" or the door's own ends.
[[noreturn]] void RunShop(const std::string& commandTail);
// The main menu until the caller quits.
[[noreturn]] void MainMenu();
void ShowHelp();
// The store prompt's text for the minutes left.
std::string StorePrompt(int minutesLeft);

}  // namespace shop
