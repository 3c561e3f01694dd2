// Line input from the local keyboard and the caller at once, with the
// sysop chat.
#pragma once
#include <string>

namespace door {

// What stays the same from one input to the next.
struct InputState {
  int inputColour = 11;       // the colour typed text shows in
  int keyboardTimeout = 300;  // seconds
};

// How one input reads.
struct InputOptions {
  int maxLength = 0;  // above 0 a limit, 0 none, kSingleKey one key
  int promptColour = 14;
  std::string allowed{};  // the characters taken; empty: every code 1 to 255
  bool echo = true;       // typed characters shown on both sides
  bool upcaseOnEnter = false;
  bool newlineOnEnter = true;
};
constexpr int kSingleKey = -1;

// Every character code 1 to 255, in ascending order.
const std::string& AllCharacters();

// Shows `prompt` and reads a line (or one key); gives what was typed.
std::string InputLine(const std::string& prompt, const InputOptions& options);
void CreditChatTime(long chatStart);

}  // namespace door
