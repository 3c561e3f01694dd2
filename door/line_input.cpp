// Line input from the local keyboard and the caller at once: the
// allowed-character filter, single keys, length limits, echo, the keyboard
// time-out, the status-line refresh, the sysop's keys and the sysop chat.
#include "door/line_input.h"

#include <algorithm>
#include <cmath>

#include "door/caller_output.h"
#include "door/caller_record.h"
#include "door/display_files.h"
#include "door/door_session.h"
#include "door/door_state.h"
#include "door/local_windows.h"
#include "door/session_end.h"
#include "door/status_line.h"
#include "door/sysop_keys.h"
#include "pc/clock.h"
#include "pc/idle.h"
#include "text/upper_case.h"

namespace door {

using namespace text;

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

void Echo(const std::string& key) {
  if (inputState.echoOff) return;
  LocalPrint(key, 0);
  RemoteSend(key);
}

// Text typed earlier, shown again as it was typed: its "@" characters are
// the caller's own, not codes or macros.
void ShowTyped(int colour) {
  PrintLine("", 0, 0, colour);
  Echo(inputState.inputText);
}

void ShowPrompt(const std::string& prompt, int colour) {
  outputState.lineCount = 0;
  PrintLine(prompt, 0, 0, colour);
  ShowTyped(inputState.inputColour);
  RemoteSend(SetColor(inputState.inputColour, outputState.currentBg));
}

void StartChat(Chat& chat, int& limit) {
  NewLines(3);
  PrintLine("Sysop started chat at " + ClockHhMm(), 0, 1, 15);
  NewLines(1);
  // The caller's name shows as it is; the sysop's is the door's own text.
  std::string greeting = "Hello, " + CallerText(callerRecord.callerName) + ". This is " +
                         doorSession.sysopFullName + ". ";
  PrintLine(greeting, 0, 0, 10);
  chat.savedText = inputState.inputText;
  // The chat line so far, as shown, for the word wrap.
  inputState.inputText = VisibleText(greeting);
  chat.savedLimit = limit;
  limit = 0;
  chat.savedAllowed = inputState.allowedChars;
  inputState.allowedChars = inputState.allCharacters;
  chat.start = CurrentSecondOfDay();
  chat.running = true;
}

void EndChat(Chat& chat, int& limit) {
  chat.running = false;
  NewLines(3);
  PrintLine("Sysop ended chat at " + ClockHhMm(), 0, 1, 15);
  inputState.inputText.clear();
  NewLines(2);
  inputState.allowedChars = chat.savedAllowed;
  limit = chat.savedLimit;
  CreditChatTime(chat.start);
  inputState.inputText = chat.savedText;
}

// Enter: gives true when the input is finished (chat lines are not).
bool Enter(const Chat& chat) {
  if (chat.running) {
    inputState.inputText.clear();
    outputState.lineCount -= 1;
    NewLines(1);
    return false;
  }
  if (inputState.upcaseOnEnter) inputState.inputText = UpperCase(inputState.inputText);
  if (inputState.noNewlineOnEnter)
    inputState.noNewlineOnEnter = false;
  else
    NewLines(1);
  return true;
}

// One input under way.
struct LineEdit {
  Chat chat;
  int limit = 0;           // as InputLine's maxLength; none during a chat
  long deadline = 0;       // of the keyboard time-out, second of the day
  std::string shownClock;  // what the status line shows
  int shownMinutes = 0;
};

// The caller's time and the keyboard time-out, either of which can end the
// session here.
void KeepTime(long deadline) {
  callerRecord.minutesLeft = MinutesLeft();
  if (callerRecord.minutesLeft < 7) CheckTimeWarnings(callerRecord.minutesLeft);
  if (KeyboardTimeExpired(deadline)) {
    PrintLine("Sorry, but your keyboard time has expired!", 1, 1, 12);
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
bool TakeSysopKey(LineEdit& edit, const std::string& key, const std::string& prompt, int colour) {
  if (key == kF10 && !edit.chat.running) {
    StartChat(edit.chat, edit.limit);
    return true;
  }
  if (!key.empty() && key[0] == '\0') {
    SysopKey(key, edit.deadline);
    return true;
  }
  if (key == kEsc && edit.chat.running) {
    EndChat(edit.chat, edit.limit);
    ShowPrompt(prompt, colour);
    return true;
  }
  return false;
}

void EraseLast() {
  if (inputState.inputText.empty()) return;
  inputState.inputText.pop_back();
  if (inputState.echoOff) return;  // nothing was shown, so nothing is erased
  LocalPrint(kErase, 0);
  RemoteSend(kErase);
}

// A typed key, from either side; true when it finishes the input.
bool TakeKey(LineEdit& edit, const std::string& key, bool fromCaller) {
  InputState& in = inputState;
  char c = key[0];
  // Most terminal programs send DEL for their backspace key.
  if (fromCaller && c == '\x7f') c = '\b';
  if (c == '\r') return Enter(edit.chat);
  if (c == '\b') {
    EraseLast();
    return false;
  }
  if (in.allowedChars.find(c) == std::string::npos) return false;
  if (edit.limit == -1) {
    in.inputText = key;
    Echo(key);
    return Enter(edit.chat);
  }
  if (edit.limit > 0 && in.inputText.size() >= static_cast<size_t>(edit.limit)) return false;
  in.inputText += key;
  if (edit.chat.running) {
    RemoteSend(SetColor(fromCaller ? in.inputColour : 10, outputState.currentBg));
  }
  edit.deadline = CurrentSecondOfDay() + in.keyboardTimeout;
  Echo(key);
  return false;
}
}  // namespace

void InputLine(const std::string& prompt, int maxLength, int colour) {
  LineEdit edit;
  edit.deadline = CurrentSecondOfDay() + inputState.keyboardTimeout;
  edit.limit = maxLength;
  inputState.inputText.clear();
  ShowPrompt(prompt, colour);

  // A pass that took a key goes straight on to the next without a wait, so
  // keys typed ahead (or a flood of junk) cost no timer tick each.
  bool tookKey = true;
  for (;;) {
    if (!tookKey) pc::IdleQuiet();
    tookKey = false;
    pc::QuietUntil(NextChangeNanos(edit.deadline));
    KeepTime(edit.deadline);
    if (edit.chat.running && LocalColumn() == 79) {
      ChatWrap();
      continue;
    }
    RefreshStatusLine(edit);

    std::string key;
    KeyPressed(key);
    if (TakeSysopKey(edit, key, prompt, colour)) continue;
    const bool fromCaller = key.empty();
    if (fromCaller && RemoteCharsWaiting() > 0) RemoteGetChar(key);
    if (key.empty()) continue;
    tookKey = true;
    if (TakeKey(edit, key, fromCaller)) return;
  }
}

void CreditChatTime(long chatStart) {
  long now = CurrentSecondOfDay();
  if (chatStart > now) now += kSecondsPerDay;  // midnight passed
  int minutes = static_cast<int>((now - chatStart) / 60);
  callerRecord.sessionDeadline = (callerRecord.sessionDeadline + minutes) % 1440;
  doorSession.chatCredit += minutes;
}

void ChatWrap() {
  std::string& text = inputState.inputText;
  size_t blank = text.rfind(' ');
  if (blank == std::string::npos) {
    // One word across the whole line: it stays where it is and the chat
    // goes on on a new line.
    text.clear();
    NewLines(1);
    return;
  }
  // Screen columns follow the chat line's positions: column k holds the blank.
  int k = static_cast<int>(blank) + 1;
  int cursor = LocalColumn();
  for (int column = k; column < cursor; ++column) {
    LocalPrint(kErase, 0);
    RemoteSend(kErase);
  }
  NewLines(1);
  text.erase(0, blank + 1);
  ShowTyped(kKeepColour);
}

}  // namespace door
