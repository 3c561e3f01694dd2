// The editor's keyboard fields, the short tone and the timed pause.
//
// Keys are read from the BIOS keyboard one at a time, without echo; a key
// that gives no character (cursor and function keys, ASCII 0) is dropped
// before any field sees it. Fields are drawn in yellow on cyan while they
// are edited and in yellow on black once they are finished.
#include "editor/field_input.h"

#include <cmath>
#include <cstdint>

#include "editor/screen_text.h"
#include "pc/bios.h"
#include "pc/clock.h"
#include "pc/idle.h"
#include "pc/ports.h"
#include "store/product_rules.h"
#include "text/number_text.h"
#include "text/trim.h"

namespace editor {

using namespace store;
using namespace text;

namespace {

constexpr char kEnter = 13;
constexpr char kBackspace = 8;
constexpr int kBackSignalBlanks = 72;  // the width of a description line

// Timer channel 2 and the speaker gate.
constexpr uint16_t kTimerChannel2 = 0x42;
constexpr uint16_t kTimerControl = 0x43;
constexpr uint16_t kSpeakerPort = 0x61;
constexpr uint8_t kChannel2SquareWave = 0xB6;  // channel 2, low then high byte, mode 3
constexpr uint8_t kSpeakerOn = 0x03;           // gate channel 2 and drive the speaker
constexpr double kTimerHz = 1193182.0;
constexpr double kToneHz = 2000.0;
constexpr double kToneSeconds = 0.2;

// The next key that gives a character.
char ReadCharacter() {
  for (;;) {
    uint16_t key = pc::BiosReadKey();
    char c = static_cast<char>(key & 0xFF);
    if (c != 0) return c;
  }
}

char UpperCase(char c) {
  return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

bool Printable(char c) {
  return c >= ' ' && c <= '~';
}

// Removes the last character on the screen: left, a blank, left.
void EraseLastCharacter(std::string& text) {
  text.pop_back();
  EditorCursorLeft();
  EditorPrint(" ");
  EditorCursorLeft();
}

void Append(std::string& text, char c) {
  text += c;
  EditorPrint(std::string(1, c));
}

// The field highlight: one cell when the field is a single key.
void HighlightCell(int row, int column) {
  EditorColor(14, 3);
  EditorLocate(row, column);
  EditorPrint(" ");
  EditorCursorLeft();
}

void OpenField(int row, int column, int width, const std::string& text) {
  EditorColor(14, 3);
  EditorLocate(row, column);
  EditorPrintBlanks(width);
  EditorLocate(row, column);
  if (!text.empty()) EditorPrint(text);
}

// The finished field: the rest of it blanked, the text written again.
void CloseField(int row, int column, int maximum, const std::string& text) {
  EditorColor(14, 0);
  EditorPrintBlanks(maximum - static_cast<int>(text.size()));
  EditorLocate(row, column);
  EditorPrint(text);
}

// The stored price as the field starts with it: the shortest text that
// gives it back when the field has room for it, else the general number
// format (which writes .0009851 as 9.851001E-04, a text the field refuses).
std::string InitialPriceText(float price, int length) {
  std::string shortest = ShortestPriceText(price);
  if (static_cast<int>(shortest.size()) <= length) return shortest;
  return NumberTextTrimmed(price);
}

// Waits `seconds` of the machine's clock, across midnight too, idling the
// machine meanwhile: nothing changes before the wait's end, so the machine
// sleeps through the ticks to it.
void WaitSeconds(double seconds) {
  double last = pc::ClockSeconds();
  double elapsed = 0;
  while (elapsed < seconds) {
    // Just past the end, so that the clock there has reached it.
    pc::QuietUntil(pc::ClockNanos() + static_cast<uint64_t>(std::ceil((seconds - elapsed) * 1e9)) +
                   1000);
    pc::IdleQuiet();
    double now = pc::ClockSeconds();
    double step = now - last;
    if (step < 0) step += 86400;
    elapsed += step;
    last = now;
  }
}

}  // namespace

char GetCommandKey(int row, int column, const std::string& keys) {
  HighlightCell(row, column);
  char key;
  do {
    key = UpperCase(ReadCharacter());
  } while (keys.find(key) == std::string::npos);
  EditorColor(14, 0);
  EditorPrint(std::string(1, key));
  return key;
}

bool AskYesNo(int row, int column) {
  HighlightCell(row, column);
  bool yes;
  for (;;) {
    char key = UpperCase(ReadCharacter());
    if (key == 'Y' || key == 'N') {
      yes = key == 'Y';
      break;
    }
  }
  EditorColor(14, 0);
  EditorPrint(yes ? "Yes" : "No");
  EditorColor(3, 0);
  return yes;
}

std::string InputField(int row, int column, int maximum, const std::string& initial) {
  std::string text = text::TrimRight(initial);
  OpenField(row, column, maximum, text);
  for (;;) {
    char c = ReadCharacter();
    if (c == kEnter && !text.empty()) {
      CloseField(row, column, maximum, text);
      return text;
    }
    if (c == kBackspace && !text.empty()) {
      EraseLastCharacter(text);
    } else if (static_cast<int>(text.size()) >= maximum || !Printable(c)) {
      continue;
    } else {
      Append(text, c);
    }
  }
}

DescriptionLineEnd InputDescriptionLine(int row, int column, int maximum, std::string& line,
                                        int newProductLine) {
  std::string text = text::TrimRight(line);
  OpenField(row, column, maximum, text);
  for (;;) {
    char c = ReadCharacter();
    if (c == kEnter) {
      CloseField(row, column, maximum, text);
      line = text;
      return DescriptionLineEnd::Entered;
    }
    if (c == kBackspace && text.empty() && newProductLine > 1) {
      EditorColor(14, 0);
      EditorLocate(row, column);
      EditorPrintBlanks(kBackSignalBlanks);
      EditorNewLine();
      line.clear();
      return DescriptionLineEnd::StepBack;
    }
    if (c == kBackspace && !text.empty()) {
      EraseLastCharacter(text);
    } else if (static_cast<int>(text.size()) >= maximum) {
      if (newProductLine >= 1 && newProductLine <= 6) {
        line = text + c;  // not shown: it moves to the next line
        return DescriptionLineEnd::Overflow;
      }
      ShortTone();
    } else if (Printable(c)) {
      Append(text, c);
    }
  }
}

float InputPrice(int row, int column, float lowest, float highest, int digits, float initial) {
  int length = digits + 3;
  EditorLocate(row, column);
  EditorPrintBlanks(digits + 6);
  EditorNewLine();
  for (;;) {
    std::string text = initial > 0 ? InitialPriceText(initial, length) : std::string();
    OpenField(row, column, length, text);
    for (;;) {
      char c = ReadCharacter();
      if (c == kEnter && !text.empty()) break;
      if (c == kBackspace && !text.empty()) {
        EraseLastCharacter(text);
      } else if (static_cast<int>(text.size()) >= length) {
        continue;
      } else if (c == '.' && text.find('.') == std::string::npos) {
        Append(text, c);
      } else if (c >= '0' && c <= '9') {
        Append(text, c);
      }
    }
    std::optional<float> accepted = PriceFieldValue(text, lowest, highest, digits);
    if (!accepted) continue;  // refused without a word
    // The picture shows the value as it is kept, in single precision:
    // 2.675 is kept as 2.67499995 and must not show as 2.68.
    float value = *accepted;
    EditorColor(14, 0);
    EditorLocate(row, column);
    EditorPrintBlanks(length);
    EditorLocate(row, column);
    EditorPrint(PriceText(value, digits));
    return value;
  }
}

void MessageWait(int n) {
  WaitSeconds(n <= 1 ? 1.5 : (2.0 * n + 1) * 0.5);
}

void ShortTone() {
  int divisor = static_cast<int>(kTimerHz / kToneHz);
  pc::outp(kTimerControl, kChannel2SquareWave);
  pc::outp(kTimerChannel2, static_cast<uint8_t>(divisor & 0xFF));
  pc::outp(kTimerChannel2, static_cast<uint8_t>(divisor >> 8));
  pc::outp(kSpeakerPort, pc::inp(kSpeakerPort) | kSpeakerOn);
  WaitSeconds(kToneSeconds);
  pc::outp(kSpeakerPort, static_cast<uint8_t>(pc::inp(kSpeakerPort) & ~kSpeakerOn));
}

}  // namespace editor
