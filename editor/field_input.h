// The editor's keyboard fields: the one-key command prompt, the yes/no
// prompt, the text field, the description line field with its back and
// overflow signals, the price field with its number picture, the short tone
// and the timed pause after messages.
#pragma once
#include <string>

namespace editor {

constexpr char kEscKey = 27;

// Reads keys until one of `keys` (after a-z became A-Z) and gives it.
char GetCommandKey(int row, int column, const std::string& keys);
// Y or N; any other key is ignored.
bool AskYesNo(int row, int column);
// 1 to `maximum` printable characters, ended by Enter.
std::string InputField(int row, int column, int maximum, const std::string& initial);
// How the description line field ended.
enum class DescriptionLineEnd {
  Entered,   // Enter: `line` is the entered line (may be empty)
  StepBack,  // Backspace on an empty line 2 to 7 of a new product; `line` is empty
  Overflow,  // a key on a full line 1 to 6 of a new product: `line` has
             // maximum + 1 characters, the extra one that key, not shown
};
// `line` holds the initial text and gives the result. `newProductLine` is 0
// while a line is edited on its own, 1 to 7 while line 1 to 7 of a new
// product is entered.
DescriptionLineEnd InputDescriptionLine(int row, int column, int maximum, std::string& line,
                                        int newProductLine = 0);
// A value from `lowest` to `highest`, typed with up to digits + 3
// characters (the price field's rules) and shown through the number
// picture.
float InputPrice(int row, int column, float lowest, float highest, int digits, float initial);
// Waits 1.5 seconds for n of 1 or less, else (2n + 1) half-seconds. Keys
// typed meanwhile stay in the keyboard buffer.
void MessageWait(int n);
// A high note of about 0.2 seconds on the speaker.
void ShortTone();

}  // namespace editor
