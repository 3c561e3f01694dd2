// Display files shown page by page, the More and Press-any-key prompts, the
// text macros, capitalised names, the visible length of a door text, and
// the bell.
#include "door/display_files.h"

#include <cmath>

#include "door/caller_output.h"
#include "door/caller_record.h"
#include "door/door_state.h"
#include "door/dos_services.h"
#include "door/line_input.h"
#include "pc/bios.h"
#include "pc/clock.h"
#include "pc/dos_files.h"
#include "text/number_text.h"
#include "text/trim.h"
#include "text/upper_case.h"

namespace door {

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
  return text::NumberTextDouble(value);
}
std::string Number(int value) {
  return text::NumberText(static_cast<float>(value));
}

// The macros that stand for a value. The caller record's fixed-width texts
// show at their full width even when the drop file had no such item (no
// reader fills @EXPDATE@ or @LASTTIMEON@).
struct ValueMacro {
  const char* token;
  std::string (*value)(const CallerRecord& c);
};
const ValueMacro kValueMacros[] = {
    {kCallerAt, [](const CallerRecord&) -> std::string { return "@"; }},  // CallerText's "@"
    {"@BYTESLEFT@", [](const CallerRecord& c) { return Number(c.bytesLeft); }},
    {"@BYTELIMIT@", [](const CallerRecord& c) { return Number(c.byteLimit); }},
    {"@CITY@", [](const CallerRecord& c) { return FixedText(c.city, 24); }},
    {"@DATAPHONE@", [](const CallerRecord& c) { return FixedText(c.dataPhone, 13); }},
    {"@DLBYTES@", [](const CallerRecord& c) { return Number(c.downBytes); }},
    {"@DLFILES@", [](const CallerRecord& c) { return Number(c.downFiles); }},
    {"@EXPDATE@", [](const CallerRecord& c) { return FixedText(c.expDate, 20); }},
    {"@FIRST@", [](const CallerRecord& c) { return ProperName(c.firstName); }},
    {"@FIRSTU@", [](const CallerRecord& c) { return c.firstName; }},
    {"@HOMEPHONE@", [](const CallerRecord& c) { return FixedText(c.homePhone, 13); }},
    {"@KBLEFT@", [](const CallerRecord& c) { return Number(std::floor(c.bytesLeft / 1024)); }},
    {"@LASTDATEON@", [](const CallerRecord& c) { return FixedText(c.lastDateOn, 20); }},
    {"@LASTTIMEON@", [](const CallerRecord& c) { return FixedText(c.lastTimeOn, 5); }},
    {"@MINLEFT@", [](const CallerRecord&) { return Number(MinutesLeft()); }},
    {"@TIMELEFT@", [](const CallerRecord&) { return Number(MinutesLeft()); }},
    {"@NUMTIMESON@", [](const CallerRecord& c) { return Number(c.timesOn); }},
    {"@SECURITY@", [](const CallerRecord& c) { return Number(c.security); }},
    {"@UPBYTES@", [](const CallerRecord& c) { return Number(c.upBytes); }},
    {"@UPFILES@", [](const CallerRecord& c) { return Number(c.upFiles); }},
    {"@USER@", [](const CallerRecord& c) { return c.callerName; }},
    {"@BOARDNAME@", [](const CallerRecord&) { return doorSession.boardName; }},
    {"@NODE@", [](const CallerRecord& c) { return Number(c.nodeNumber); }},
    {"@SYSDATE@", [](const CallerRecord&) { return std::string(pc::ClockDateText()); }},
    {"@SYSTIME@", [](const CallerRecord&) { return ClockHhMm(); }},
};

// The macros that do something and stand for nothing.
struct ActionMacro {
  const char* token;
  void (*act)();
};
const ActionMacro kActionMacros[] = {
    {"@BEEP@", SoundBell},
    {"@CLS@", ClearScreen},
    {"@MORE@", [] { MorePrompt(); }},
    {"@WAIT@", PressAnyKey},
};

// The replacement text of a macro; with `act` false the macros that do
// something (bell, clear, prompts) do nothing, for measuring.
std::string MacroText(const std::string& token, bool act) {
  for (const ValueMacro& macro : kValueMacros)
    if (token == macro.token) return macro.value(callerRecord);
  if (!act) return "";
  for (const ActionMacro& macro : kActionMacros)
    if (token == macro.token) macro.act();
  return "";
}

// The prompts share everything but their text: the answer is one key, the
// prompt is erased afterwards and the next output starts on its line.
std::string PagingPrompt(const std::string& text) {
  outputState.lineCount = 0;
  PrintLine(text, {.colour = 14});
  const std::string key =
      InputLine("", {.maxLength = kSingleKey, .promptColour = 14, .newlineOnEnter = false});
  EraseLine();
  return key;
}

// The file to show: the graphics variant (the name with a G added, no
// extension: Mainm -> MAINMG) for a caller with ANSI colour, when asked
// for and there.
std::string ShownName(const std::string& name, bool graphicsVariant) {
  if (graphicsVariant && callerRecord.graphics == 1 && FileExists(name + "G")) return name + "G";
  return name;
}

// A key from either side that stops the display after this line.
bool StopKeyWaiting() {
  std::string local, remote;
  const bool callerKey = RemoteCharsWaiting() > 0;
  const bool localKey = KeyPressed(local);
  if (callerKey || localKey) RemoteGetChar(remote);
  return AbortKey(remote) || (localKey && AbortKey(local));
}

// The lines shown on this screen so far, after a line more: every 24th asks
// whether to go on (unless the file shows without prompts). -1 stops the
// display; 25 or more shows the rest without prompts.
int CountLine(int count, bool morePrompts) {
  count += 1;
  if (count != 24) return count;
  if (!morePrompts) return 25;
  const std::string answer = MorePrompt();
  if (answer == "N") return -1;
  if (answer == "C") return 25;
  return 0;  // "Y"
}

void ShowLines(const std::string& name, bool morePrompts) {
  OpenFile file{pc::FileOpen(name, pc::FileMode::Input, 128, doorSession.networkMode)};
  int count = 0;
  std::string line;
  while (pc::FileReadLine(file.handle, line)) {
    PrintCodes(line);
    outputState.lineCount -= 1;  // a display line's break is not counted
    NewLines(1);
    const bool stop = StopKeyWaiting();
    count = CountLine(count, morePrompts);
    if (stop || count == -1) return;
  }
}

}  // namespace

void ShowFile(const std::string& name, const DisplayOptions& options) {
  const std::string shown = ShownName(name, options.graphicsVariant);
  if (!FileExists(shown))
    PrintLine(doorSession.missingFileMessage, {.colour = 12, .newlines = 1, .beep = true});
  else
    ShowLines(shown, options.morePrompts);
  if (options.pressAtEnd) PressAnyKey();
}

std::string MorePrompt() {
  const std::string answer =
      text::UpperCase(PagingPrompt("More [@X0CY@X0E]es, [@X0CN@X0E]o, [@X0CC@X0E]ontinous? "));
  return answer == "N" || answer == "C" ? answer : "Y";
}

void PressAnyKey() {
  PagingPrompt("                         Press [@X0CANY KEY@X0E] to continue:");
}

std::string ExpandMacro(const std::string& token) {
  return MacroText(token, true);
}

std::string ProperName(const std::string& text) {
  std::string name = text::TrimBoth(text);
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
