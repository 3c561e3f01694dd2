// Display files shown page by page, the More and Press-any-key prompts, the
// text macros, capitalised names, the visible length of a door text, and
// the bell.
#include "door/display_files.h"

#include <cmath>

#include "door/caller_output.h"
#include "door/caller_record.h"
#include "door/door_init.h"
#include "door/door_session.h"
#include "door/door_state.h"
#include "door/line_input.h"
#include "pc/bios.h"
#include "pc/clock.h"
#include "pc/dos_files.h"
#include "text/number_text.h"
#include "text/upper_case.h"

namespace door {

using namespace text;

namespace {

// Keys that stop a display after the current line.
bool AbortKey(const std::string& key) {
  return key == " " || key == "\x0b" || key == "\x18";
}

// Closes the display file however the display ends.
struct OpenFile {
  int handle;
  ~OpenFile() { pc::FileClose(handle); }
};

std::string Number(double value) {
  return NumberTextDouble(value);
}
std::string Number(int value) {
  return NumberText(static_cast<float>(value));
}

// The replacement text of a macro; with `act` false the macros that do
// something (bell, clear, prompts) do nothing, for measuring.
// The caller record's fixed-width texts show at their full width even when
// the drop file had no such item (no reader fills @EXPDATE@ or @LASTTIMEON@).
std::string MacroText(const std::string& token, bool act) {
  const CallerRecord& c = callerRecord;
  if (token == kCallerAt) return "@";  // a caller's own "@" (CallerText)
  if (token == "@BYTESLEFT@") return Number(c.bytesLeft);
  if (token == "@BYTELIMIT@") return Number(c.byteLimit);
  if (token == "@CITY@") return FixedText(c.city, 24);
  if (token == "@DATAPHONE@") return FixedText(c.dataPhone, 13);
  if (token == "@DLBYTES@") return Number(c.downBytes);
  if (token == "@DLFILES@") return Number(c.downFiles);
  if (token == "@EXPDATE@") return FixedText(c.expDate, 20);
  if (token == "@FIRST@") return ProperName(c.firstName);
  if (token == "@FIRSTU@") return c.firstName;
  if (token == "@HOMEPHONE@") return FixedText(c.homePhone, 13);
  if (token == "@KBLEFT@") return Number(std::floor(c.bytesLeft / 1024));
  if (token == "@LASTDATEON@") return FixedText(c.lastDateOn, 20);
  if (token == "@LASTTIMEON@") return FixedText(c.lastTimeOn, 5);
  if (token == "@MINLEFT@" || token == "@TIMELEFT@") return Number(MinutesLeft());
  if (token == "@NUMTIMESON@") return Number(c.timesOn);
  if (token == "@SECURITY@") return Number(c.security);
  if (token == "@UPBYTES@") return Number(c.upBytes);
  if (token == "@UPFILES@") return Number(c.upFiles);
  if (token == "@USER@") return c.callerName;
  if (token == "@BOARDNAME@") return doorSession.boardName;
  if (token == "@NODE@") return Number(c.nodeNumber);
  if (token == "@SYSDATE@") return pc::ClockDateText();
  if (token == "@SYSTIME@") return ClockHhMm();
  if (!act) return "";
  if (token == "@BEEP@") SoundBell();
  if (token == "@CLS@") ClearScreen();
  if (token == "@MORE@") MorePrompt();
  if (token == "@WAIT@") PressAnyKey();
  return "";
}

// The prompts share everything but their text: the answer is one key, the
// prompt is erased afterwards and the next output starts on its line.
void PagingPrompt(const std::string& text) {
  outputState.lineCount = 0;
  inputState.noNewlineOnEnter = true;
  PrintLine(text, 0, 0, 14);
  InputLine("", -1, 14);
}

}  // namespace

void ShowFile(const std::string& name, int allowGraphics, int morePrompts, int pressAtEnd) {
  std::string shown = name;
  // "G." appended: the name with a G added and no extension (Mainm -> MAINMG).
  if (allowGraphics == 1 && callerRecord.graphics == 1 && FileExists(name + "G"))
    shown = name + "G";

  if (!FileExists(shown)) {
    PrintLine(doorSession.missingFileMessage, 1, 1, 12);
  } else {
    OpenFile file{pc::FileOpen(shown, pc::FileMode::Input, 128, doorSession.networkMode)};
    int count = 0;
    bool stop = false;
    std::string line;
    while (!stop && pc::FileReadLine(file.handle, line)) {
      PrintCodes(line);
      outputState.lineCount -= 1;  // a display line's break is not counted
      NewLines(1);

      std::string local, remote;
      bool callerKey = RemoteCharsWaiting() > 0;
      bool localKey = KeyPressed(local) == 1;
      if (callerKey || localKey) RemoteGetChar(remote);
      if (AbortKey(remote) || (localKey && AbortKey(local))) stop = true;

      count += 1;
      if (count == 24) {
        if (morePrompts == 0) {
          count = 25;  // no more prompts for this file
        } else {
          MorePrompt();
          if (inputState.inputText == "N") count = -1;
          if (inputState.inputText == "C") count = 25;
          if (inputState.inputText == "Y") count = 0;
        }
      }
      if (count == -1) stop = true;
    }
  }
  if (pressAtEnd == 1) PressAnyKey();
}

void MorePrompt() {
  PagingPrompt("More [@X0CY@X0E]es, [@X0CN@X0E]o, [@X0CC@X0E]ontinous? ");
  std::string& answer = inputState.inputText;
  answer = UpperCase(answer);
  if (answer != "Y" && answer != "N" && answer != "C") answer.assign(1, 'Y');
  EraseLine();
}

void PressAnyKey() {
  PagingPrompt("                         Press [@X0CANY KEY@X0E] to continue:");
  EraseLine();
}

std::string ExpandMacro(const std::string& token) {
  return MacroText(token, true);
}

std::string ProperName(const std::string& text) {
  std::string name = TrimBoth(text);
  auto lower = [](char c) { return c >= 'a' && c <= 'z'; };
  auto upper = [](char c) { return c >= 'A' && c <= 'Z'; };
  if (name.empty()) return name;
  if (lower(name[0])) name[0] = static_cast<char>(name[0] - 'a' + 'A');
  for (size_t p = 1; p < name.size(); ++p) {
    char c = name[p];
    if (c == '.' || c == '\'' || c == ' ') {
      if (p + 1 < name.size()) {
        if (lower(name[p + 1])) name[p + 1] = static_cast<char>(name[p + 1] - 'a' + 'A');
        ++p;  // the capitalised character is passed over
      }
    } else if (upper(c)) {
      name[p] = static_cast<char>(c - 'A' + 'a');
    }
  }
  return name;
}

std::string VisibleText(const std::string& text) {
  std::string visible;
  for (size_t position = 0; position < text.size();) {
    TextPiece piece = ReadTextPiece(text, position);
    if (piece.kind == TextPieceKind::Plain) visible += text.substr(position, piece.length);
    if (piece.kind == TextPieceKind::Macro)
      visible += MacroText(text.substr(position, piece.length), false);
    position += piece.length;
  }
  return visible;
}

void SoundBell() {
  if (callerRecord.pageBell == -1) pc::BiosTeletype(0x07);
  RemoteSend("\a");
}

}  // namespace door
