// Line input from the local keyboard and the caller at once: the
// allowed-character filter, single keys, length limits, echo, the keyboard
// time-out, the status-line refresh, the sysop's keys and the sysop chat.
#include "door/line_input.h"

#include "door/caller_output.h"
#include "door/caller_record.h"
#include "door/door_session.h"
#include "door/local_windows.h"
#include "door/session_end.h"
#include "door/status_line.h"
#include "door/sysop_keys.h"
#include "pc/idle.h"
#include "store/upper_case.h"

InputState inputState;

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
  WinGetCursor(MainWindow, row, column);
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
  std::string greeting =
      "Hello, " + callerRecord.callerName + ". This is " + doorSession.sysopFullName + ". ";
  PrintLine(greeting, 0, 0, 10);
  chat.savedText = inputState.inputText;
  inputState.inputText = greeting;  // the chat line so far, for the word wrap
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

}  // namespace

void InputLine(const std::string& prompt, int maxLength, int colour) {
  InputState& in = inputState;
  long deadline = CurrentSecondOfDay() + in.keyboardTimeout;
  std::string shownClock;
  int shownMinutes = 0;
  in.inputText.clear();
  ShowPrompt(prompt, colour);

  Chat chat;
  int limit = maxLength;
  // A pass that took a key goes straight on to the next without a wait, so
  // keys typed ahead (or a flood of junk) cost no timer tick each.
  bool tookKey = true;
  for (;;) {
    if (!tookKey) pc::Idle();
    tookKey = false;
    callerRecord.minutesLeft = MinutesLeft();
    if (callerRecord.minutesLeft < 7) CheckTimeWarnings(callerRecord.minutesLeft);
    if (KeyboardTimeExpired(deadline)) {
      PrintLine("Sorry, but your keyboard time has expired!", 1, 1, 12);
      CloseDoor();
    }
    if (chat.running && LocalColumn() == 79) {
      ChatWrap();
      continue;
    }
    std::string clock = ClockHhMm();
    if (clock != shownClock || callerRecord.minutesLeft != shownMinutes) {
      shownClock = clock;
      shownMinutes = callerRecord.minutesLeft;
      ShowStatusLine();
    }

    std::string key;
    KeyPressed(key);
    if (key == kF10 && !chat.running) {
      StartChat(chat, limit);
      continue;
    }
    if (!key.empty() && key[0] == '\0') {
      SysopKey(key, deadline);
      continue;
    }
    if (key == kEsc && chat.running) {
      EndChat(chat, limit);
      ShowPrompt(prompt, colour);
      continue;
    }
    bool fromCaller = false;
    if (key.empty()) {
      if (RemoteCharsWaiting() > 0) RemoteGetChar(key);
      fromCaller = true;
    }
    if (key.empty()) continue;
    tookKey = true;

    char c = key[0];
    // Most terminal programs send DEL for their backspace key.
    if (fromCaller && c == '\x7f') c = '\b';
    if (c == '\r') {
      if (Enter(chat)) return;
      continue;
    }
    if (c == '\b') {
      if (!in.inputText.empty()) {
        in.inputText.pop_back();
        if (!in.echoOff) {  // nothing was shown, so nothing is erased
          LocalPrint(kErase, 0);
          RemoteSend(kErase);
        }
      }
      continue;
    }
    if (in.allowedChars.find(c) == std::string::npos) continue;
    if (limit == -1) {
      in.inputText = key;
      Echo(key);
      if (Enter(chat)) return;
      continue;
    }
    if (limit > 0 && in.inputText.size() >= static_cast<size_t>(limit)) continue;
    in.inputText += key;
    if (chat.running) RemoteSend(SetColor(fromCaller ? in.inputColour : 10, outputState.currentBg));
    deadline = CurrentSecondOfDay() + in.keyboardTimeout;
    Echo(key);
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
  ShowTyped(KeepColour);
}
