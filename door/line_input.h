// Line input from the local keyboard and the caller at once, with the
// sysop chat.
#pragma once
#include <string>

namespace door {

struct InputState {
  std::string inputText;
  std::string allowedChars;
  std::string allCharacters;  // every code 1 to 255 in ascending order
  int inputColour = 11;
  bool echoOff = false;
  bool upcaseOnEnter = false;
  bool noNewlineOnEnter = false;
  int keyboardTimeout = 300;  // seconds
};

// maxLength: above 0 a limit, 0 none, -1 single key.
void InputLine(const std::string& prompt, int maxLength, int colour);
void CreditChatTime(long chatStart);
void ChatWrap();

}  // namespace door
