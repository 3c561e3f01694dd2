// The door's main routine and the main menu: "QUIT", "HELP" or a store.
#include "shop/main_menu.h"

#include "door/caller_output.h"
#include "door/caller_record.h"
#include "door/display_files.h"
#include "door/door_init.h"
#include "door/door_state.h"
#include "door/dos_services.h"
#include "door/line_input.h"
#include "door/session_end.h"
#include "door/session_log.h"
#include "shop/order_form.h"
#include "shop/shop_settings.h"
#include "shop/shop_state.h"
#include "shop/shop_text.h"
#include "shop/store_browsing.h"
#include "shop/store_log.h"

namespace shop {

// Runs the door from start-up until the caller leaves. RunShop initialises the door, reads the
// settings from the configuration named on the command line, shows a welcome file if there is one
// and hands over to MainMenu. That loop shows the menu, prompts with StorePrompt's text and acts
// on the upper-cased answer: QUIT closes the door, HELP shows the help file, and another name
// opens a store when its files exist.
std::string StorePrompt(int minutesLeft) {
  return std::string(16, ' ') + "[@X0C" + std::to_string(minutesLeft) +
         "@X04 Minutes Left@X0E] @X0B Command or Store Name: @X03";
}

void ShowHelp() {
  door::ClearScreen();
  door::PrintLine(
      std::string("[ Shopwick - Version 1.0 - ") + kHelpMakerNotice + " [HELP FILE] ]@X0E",
      {.colour = 11, .newlines = 1});
  door::doorSession.missingFileMessage = "Sorry, No help is Available";
  door::ShowFile("SHOPWICK.HLP", {.morePrompts = true, .pressAtEnd = true});
  door::NewLines(1);
}

void MainMenu() {
  // From here on what the caller types shows in light green.
  door::inputState.inputColour = 10;
  for (;;) {
    door::ClearScreen();
    // Set again on each pass, because ShowHelp puts its own message in the same field.
    door::doorSession.missingFileMessage = "No Menu is Available!";
    door::ShowFile("Mainm", {.graphicsVariant = true, .morePrompts = true});
    std::string answer = text::UpperCase(door::InputLine(
        StorePrompt(door::MinutesLeft()),
        {.maxLength = kStoreNameLength, .promptColour = 14, .allowed = kStoreNameChars}));

    if (answer == "QUIT") {
      door::NewLines(2);
      door::doorSession.sessionEnd = "the caller quit";
      door::CloseDoor();
    }
    if (answer == "HELP") {
      ShowHelp();
      // The emptied answer takes the continue below, so HELP is not looked up as a store.
      answer.clear();
    }
    if (answer.empty()) continue;
    // Both files must exist: for the answer TOYS these are TOYS.DAT and TOYS.IDX.
    if (door::FileExists(answer + ".DAT") && door::FileExists(answer + ".IDX")) {
      shopSettings.storeName = answer;
      BrowseStore();
    } else {
      LogMissingStore(answer);
    }
  }
}

void RunShop(const std::string& commandTail) {
  door::DoorInit(commandTail);
  door::LogSessionStart();
  SetIdentityTexts();
  door::ClearScreen();
  ReadShopSettings(door::ParseCommandTail(commandTail).configName);
  door::ClearScreen();
  if (door::FileExists("Welcome"))
    door::ShowFile("Welcome", {.graphicsVariant = true, .morePrompts = true, .pressAtEnd = true});
  MainMenu();
}

}  // namespace shop
