// Line input from the local keyboard and the caller at once: the
// allowed-character filter, single keys, length limits, echo, the keyboard
// time-out, the status-line refresh, the sysop's keys and the sysop chat.
#include "door/line_input.h"

#include <algorithm>
#include <cmath>

#include "door/caller_output.h"
#include "door/caller_record.h"
#include "door/display_files.h"
#include "door/door_state.h"
#include "door/local_windows.h"
#include "door/session_end.h"
#include "door/status_line.h"
#include "door/sysop_keys.h"
#include "pc/clock.h"
#include "pc/idle.h"
#include "text/upper_case.h"

namespace door {

namespace {

constexpr long kSecondsPerDay = 86400;
const std::string kF10{'\0', '\x44'};
const std::string kEsc = "\x1b";
const std::string kErase = "\b \b";

// The sysop's chat inside one input, with what it put aside.
struct Chat {
  bool running = false;
  long start = 0;  // second of the day
  std::string savedText;
  std::string savedAllowed;
  int savedLimit = 0;
};

// One input under way.
struct LineEdit {
  InputOptions options;  // the limit and the characters taken change during a chat
  std::string text;      // typed so far (during a chat: the chat line)
  Chat chat;
  long deadline = 0;       // of the keyboard time-out, second of the day
  std::string shownClock;  // what the status line shows
  int shownMinutes = 0;
};

// The deadline is the second of the last accepted key plus the time-out
// (it may lie past 86400); midnight between the two does not matter.
bool KeyboardTimeExpired(long deadline) {
  long lastKey = deadline - inputState.keyboardTimeout;
  long elapsed =
      ((CurrentSecondOfDay() - lastKey) % kSecondsPerDay + kSecondsPerDay) % kSecondsPerDay;
  return elapsed > inputState.keyboardTimeout;
}

int LocalColumn() {
  int row = 0, column = 0;
  WinGetCursor(kMainWindow, row, column);
  return column;
}

void Echo(const LineEdit& edit, const std::string& key) {
  if (!edit.options.echo) return;
  LocalPrint(key);
  RemoteSend(key);
}

// Text typed earlier, shown again as it was typed: its "@" characters are
// the caller's own, not codes or macros.
void ShowTyped(const LineEdit& edit, int colour) {
  PrintLine("", {.colour = colour});
  Echo(edit, edit.text);
}

void ShowPrompt(const LineEdit& edit, const std::string& prompt) {
  outputState.lineCount = 0;
  PrintLine(prompt, {.colour = edit.options.promptColour});
  ShowTyped(edit, inputState.inputColour);
  SetColor(inputState.inputColour, outputState.currentBg);
}

void StartChat(LineEdit& edit) {
  Chat& chat = edit.chat;
  NewLines(3);
  PrintLine("Sysop started chat at " + ClockHhMm(), {.colour = 15, .newlines = 1});
  NewLines(1);
  // The caller's name shows as it is; the sysop's is the door's own text.
  std::string greeting = "Hello, " + CallerText(callerRecord.callerName) + ". This is " +
                         doorSession.sysopFullName + ". ";
  PrintLine(greeting, {.colour = 10});
  chat.savedText = edit.text;
  // The chat line so far, as shown, for the word wrap.
  edit.text = VisibleText(greeting);
  chat.savedLimit = edit.options.maxLength;
  edit.options.maxLength = 0;
  chat.savedAllowed = edit.options.allowed;
  edit.options.allowed = AllCharacters();
  chat.start = CurrentSecondOfDay();
  chat.running = true;
}

void EndChat(LineEdit& edit) {
  Chat& chat = edit.chat;
  chat.running = false;
  NewLines(3);
  PrintLine("Sysop ended chat at " + ClockHhMm(), {.colour = 15, .newlines = 1});
  NewLines(2);
  edit.options.allowed = chat.savedAllowed;
  edit.options.maxLength = chat.savedLimit;
  CreditChatTime(chat.start);
  edit.text = chat.savedText;
}

// Enter: gives true when the input is finished (chat lines are not).
bool Enter(LineEdit& edit) {
  if (edit.chat.running) {
    edit.text.clear();
    outputState.lineCount -= 1;
    NewLines(1);
    return false;
  }
  if (edit.options.upcaseOnEnter) edit.text = text::UpperCase(edit.text);
  if (edit.options.newlineOnEnter) NewLines(1);
  return true;
}

// The caller's time and the keyboard time-out, either of which can end the
// session here.
void KeepTime(long deadline) {
  callerRecord.minutesLeft = MinutesLeft();
  if (callerRecord.minutesLeft < 7) CheckTimeWarnings(callerRecord.minutesLeft);
  if (KeyboardTimeExpired(deadline)) {
    PrintLine("Sorry, but your keyboard time has expired!",
              {.colour = 12, .newlines = 1, .beep = true});
    doorSession.sessionEnd = "the keyboard time-out";
    CloseDoor();
  }
}

// The status line is drawn again when its clock or minutes change.
void RefreshStatusLine(LineEdit& edit) {
  std::string clock = ClockHhMm();
  if (clock == edit.shownClock && callerRecord.minutesLeft == edit.shownMinutes) return;
  edit.shownClock = clock;
  edit.shownMinutes = callerRecord.minutesLeft;
  ShowStatusLine();
}

// The machine time of the pass's next change of its own: minutes left, the
// time warnings and the status line's clock turn with the minute, the
// keyboard time-out with its second (the one after the deadline). Until
// then the wait may sleep through timer ticks.
uint64_t NextChangeNanos(long deadline) {
  // The seconds read after the nanoseconds: the change is never placed late.
  const uint64_t nanos = pc::ClockNanos();
  const double now = pc::ClockSeconds();
  const long second = static_cast<long>(std::floor(now));
  const long toExpiry =
      ((deadline + 1 - second) % kSecondsPerDay + kSecondsPerDay) % kSecondsPerDay;
  const long next = std::min((second / 60 + 1) * 60, second + std::max(toExpiry, 1L));
  // Just past it, so that the clock there reads the new second.
  return nanos + static_cast<uint64_t>(std::ceil((static_cast<double>(next) - now) * 1e9)) + 1000;
}

// The sysop's keys at the local keyboard: F10 starts a chat, Esc ends one
// (and the prompt is shown again), and the other extended keys are
// SysopKey's. True when `key` was one.
bool TakeSysopKey(LineEdit& edit, const std::string& key, const std::string& prompt) {
  if (key == kF10 && !edit.chat.running) {
    StartChat(edit);
    return true;
  }
  if (!key.empty() && key[0] == '\0') {
    SysopKey(key, edit.deadline);
    return true;
  }
  if (key == kEsc && edit.chat.running) {
    EndChat(edit);
    ShowPrompt(edit, prompt);
    return true;
  }
  return false;
}

void EraseLast(LineEdit& edit) {
  if (edit.text.empty()) return;
  edit.text.pop_back();
  if (!edit.options.echo) return;  // nothing was shown, so nothing is erased
  LocalPrint(kErase);
  RemoteSend(kErase);
}

// A typed key, from either side; true when it finishes the input.
bool TakeKey(LineEdit& edit, const std::string& key, bool fromCaller) {
  char c = key[0];
  // Most terminal programs send DEL for their backspace key.
  if (fromCaller && c == '\x7f') c = '\b';
  if (c == '\r') return Enter(edit);
  if (c == '\b') {
    EraseLast(edit);
    return false;
  }
  if (edit.options.allowed.find(c) == std::string::npos) return false;
  const int limit = edit.options.maxLength;
  if (limit == kSingleKey) {
    edit.text = key;
    Echo(edit, key);
    return Enter(edit);
  }
  if (limit > 0 && edit.text.size() >= static_cast<size_t>(limit)) return false;
  edit.text += key;
  if (edit.chat.running) {
    SetColor(fromCaller ? inputState.inputColour : 10, outputState.currentBg);
  }
  edit.deadline = CurrentSecondOfDay() + inputState.keyboardTimeout;
  Echo(edit, key);
  return false;
}

// The chat line has reached the last column: its last word moves to a new
// line, where the chat goes on.
void ChatWrap(LineEdit& edit) {
  std::string& line = edit.text;
  size_t blank = line.rfind(' ');
  if (blank == std::string::npos) {
    // One word across the whole line: it stays where it is and the chat
    // goes on on a new line.
    line.clear();
    NewLines(1);
    return;
  }
  // Screen columns follow the chat line's positions: column k holds the blank.
  int k = static_cast<int>(blank) + 1;
  int cursor = LocalColumn();
  for (int column = k; column < cursor; ++column) {
    LocalPrint(kErase);
    RemoteSend(kErase);
  }
  NewLines(1);
  line.erase(0, blank + 1);
  ShowTyped(edit, kKeepColour);
}

// One look at both keyboards; empty when neither had a key.
std::string NextKey(LineEdit& edit, const std::string& prompt, bool& fromCaller) {
  std::string key;
  KeyPressed(key);
  fromCaller = false;
  if (TakeSysopKey(edit, key, prompt)) return "";
  fromCaller = key.empty();
  if (fromCaller && RemoteCharsWaiting() > 0) RemoteGetChar(key);
  return key;
}

}  // namespace

const std::string& AllCharacters() {
  static const std::string characters = [] {
    std::string all;
    for (int c = 1; c <= 255; ++c) all += static_cast<char>(c);
    return all;
  }();
  return characters;
}

std::string InputLine(const std::string& prompt, const InputOptions& options) {
  LineEdit edit;
  edit.options = options;
  if (edit.options.allowed.empty()) edit.options.allowed = AllCharacters();
  edit.deadline = CurrentSecondOfDay() + inputState.keyboardTimeout;
  ShowPrompt(edit, prompt);

  // A pass that took a key goes straight on to the next without a wait, so
  // keys typed ahead (or a flood of junk) cost no timer tick each.
  bool tookKey = true;
  for (;;) {
    if (!tookKey) pc::IdleQuiet();
    tookKey = false;
    pc::QuietUntil(NextChangeNanos(edit.deadline));
    KeepTime(edit.deadline);
    if (edit.chat.running && LocalColumn() == 79) {
      ChatWrap(edit);
      continue;
    }
    RefreshStatusLine(edit);

    bool fromCaller = false;
    const std::string key = NextKey(edit, prompt, fromCaller);
    if (key.empty()) continue;
    tookKey = true;
    if (TakeKey(edit, key, fromCaller)) return edit.text;
  }
}

void CreditChatTime(long chatStart) {
  long now = CurrentSecondOfDay();
  if (chatStart > now) now += kSecondsPerDay;  // midnight passed
  int minutes = static_cast<int>((now - chatStart) / 60);
  callerRecord.sessionDeadline = (callerRecord.sessionDeadline + minutes) % 1440;
  doorSession.chatCredit += minutes;
}

}  // namespace door
