// The door's main routine and the main menu: "QUIT", "HELP" or a store.
#include "shop/main_menu.h"

#include "door/caller_output.h"
#include "door/caller_record.h"
#include "door/display_files.h"
#include "door/door_init.h"
#include "door/door_session.h"
#include "door/door_state.h"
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

using namespace store;
using namespace text;
using namespace door;

std::string StorePrompt(int minutesLeft) {
  return std::string(16, ' ') + "[@X0C" + std::to_string(minutesLeft) +
         "@X04 Minutes Left@X0E] @X0B Command or Store Name: @X03";
}

void ShowHelp() {
  ClearScreen();
  PrintLine(std::string("[ Shopwick - Version 1.0 - ") + kHelpMakerNotice + " [HELP FILE] ]@X0E", 0,
            1, 11);
  doorSession.missingFileMessage = "Sorry, No help is Available";
  ShowFile("SHOPWICK.HLP", 0, 1, 1);
  NewLines(1);
}

void MainMenu() {
  for (;;) {
    ClearScreen();
    doorSession.missingFileMessage = "No Menu is Available!";
    ShowFile("Mainm", 1, 1, 0);
    inputState.allowedChars = kStoreNameChars;
    inputState.inputColour = 10;
    InputLine(StorePrompt(MinutesLeft()), kStoreNameLength, 14);
    inputState.allowedChars = inputState.allCharacters;
    std::string answer = UpperCase(inputState.inputText);

    if (answer == "QUIT") {
      NewLines(2);
      doorSession.sessionEnd = "the caller quit";
      CloseDoor();
    }
    if (answer == "HELP") {
      ShowHelp();
      answer.clear();
    }
    if (answer.empty()) continue;
    if (FileExists(answer + ".DAT") && FileExists(answer + ".IDX")) {
      shopSettings.storeName = answer;
      BrowseStore();
    } else {
      LogMissingStore(answer);
    }
  }
}

void RunShop(const std::string& commandTail) {
  DoorInit(commandTail);
  LogSessionStart();
  SetIdentityTexts();
  ClearScreen();
  ReadShopSettings(ParseCommandTail(commandTail).configName);
  ClearScreen();
  if (FileExists("Welcome")) ShowFile("Welcome", 1, 1, 1);
  MainMenu();
}

}  // namespace shop
