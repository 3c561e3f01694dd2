// The sysop's two-row status line at the foot of the local screen, and the
// warnings as the caller's time runs out.
#include "door/status_line.h"

#include <string>

#include "door/caller_output.h"
#include "door/caller_record.h"
#include "door/door_state.h"
#include "door/line_input.h"
#include "door/local_windows.h"
#include "door/session_end.h"
#include "pc/bios.h"
#include "pc/bits.h"
#include "pc/memory.h"

namespace door {

namespace {

// BIOS cursor shapes: a start line with bit 5 set hides the cursor.
constexpr uint8_t kCursorHidden = 0x20;

// The board's switches hold -1 for on and 0 for off; any other value is
// neither.
bool On(int value) {
  return value == -1;
}
bool Off(int value) {
  return value == 0;
}

// The sign's place holds a blank when the number is not negative.
std::string SignedNumber(int value) {
  std::string text = std::to_string(value);
  if (value >= 0) text.insert(text.begin(), ' ');
  return text;
}

// Colour, then blanks up to the column, then the text; `caller` after it,
// shown as it is (its control characters as their characters, no escape
// sequence acted on).
void Piece(int column, int fg, int bg, const std::string& text, const std::string& caller = "") {
  SetLocalColor(fg, bg);
  PadToColumn(column);
  LocalPrint(text);
  WinWrite(kStatusWindow, caller, WinControls::Show);
}

void DrawRow24() {
  LocateCursor(24, 1);
  if (doorSession.networkMode) {
    std::string node = std::to_string(callerRecord.nodeNumber);
    if (node.size() == 1) node += " ";
    Piece(1, 14, 4, node);
  } else {
    Piece(1, 0, 7, "  ");
  }
  std::string speed = IsLocalSession() ? "Local" : std::to_string(callerRecord.connectSpeed);
  Piece(3, 0, 7, " (" + speed + ") ", callerRecord.callerName);

  std::string switches = "(";
  if (On(callerRecord.printerFlag)) switches += "P";
  if (On(callerRecord.pageBell)) switches += "B";
  if (On(callerRecord.callerAlarm)) switches += "A";
  Piece(40, 0, 7, switches + ")");

  const char* mode = callerRecord.graphics == 2 ? "AVT" : callerRecord.graphics == 0 ? "NGR" : "GR";
  Piece(46, 0, 7, std::string("(") + mode + ")");
  Piece(62, 0, 7, "Timeleft : " + SignedNumber(callerRecord.minutesLeft));
  // Column 80 is left alone: a character there would wrap, and on the last
  // row scroll the window.
  Piece(80, 0, 7, "");
}

void DrawRow25() {
  LocateCursor(25, 1);
  Piece(1, 1, 7, " Lanternkit 4.0");
  std::string title = doorSession.programName + " " + doorSession.programVersion;
  int lead = (48 - static_cast<int>(title.size())) / 2;
  Piece(16, 0, 7, std::string(static_cast<size_t>(lead > 0 ? lead : 0), ' ') + title);
  Piece(68, 0, 7, callerRecord.startTime);

  std::string requests;
  if (On(callerRecord.exitAfterCall)) requests += "X";
  if (On(callerRecord.sysopNext)) requests += "N";
  SetLocalColor(23, 0);  // blinking light grey on black
  LocalPrint(requests);
  SetLocalColor(0, 7);
  if (Off(callerRecord.exitAfterCall) && Off(callerRecord.sysopNext)) LocalPrint(" ");
  LocalPrint(ClockHhMm());
  Piece(80, 0, 7, "");
}

StatusShown& shown = statusShown;

bool SameAsShown(long minute) {
  const CallerRecord& c = callerRecord;
  if (!shown.drawn || shown.networkMode != doorSession.networkMode ||
      shown.nodeNumber != c.nodeNumber || shown.printerFlag != c.printerFlag ||
      shown.pageBell != c.pageBell || shown.callerAlarm != c.callerAlarm ||
      shown.graphics != c.graphics || shown.exitAfterCall != c.exitAfterCall ||
      shown.sysopNext != c.sysopNext || shown.connectSpeed != c.connectSpeed ||
      shown.minutesLeft != c.minutesLeft || shown.minuteOfDay != minute ||
      shown.callerName != c.callerName || shown.programName != doorSession.programName ||
      shown.programVersion != doorSession.programVersion || shown.startTime != c.startTime)
    return false;
  return WinCellsAre(kStatusWindow, shown.cells);
}

void NoteShown(long minute) {
  const CallerRecord& c = callerRecord;
  shown.networkMode = doorSession.networkMode;
  shown.nodeNumber = c.nodeNumber;
  shown.printerFlag = c.printerFlag;
  shown.pageBell = c.pageBell;
  shown.callerAlarm = c.callerAlarm;
  shown.graphics = c.graphics;
  shown.exitAfterCall = c.exitAfterCall;
  shown.sysopNext = c.sysopNext;
  shown.connectSpeed = c.connectSpeed;
  shown.minutesLeft = c.minutesLeft;
  shown.minuteOfDay = minute;
  shown.callerName = c.callerName;
  shown.programName = doorSession.programName;
  shown.programVersion = doorSession.programVersion;
  shown.startTime = c.startTime;
  WinReadCells(kStatusWindow, shown.cells);
  // A text holding an escape leaves the window's ANSI reader mid-sequence,
  // so the next drawing would differ: such rows are always drawn again.
  shown.drawn = (shown.programName + shown.programVersion + shown.startTime).find('\x1b') ==
                std::string::npos;
}

void Warn(int level, const char* text) {
  outputState.skipTimeCheck.assign(1, 'N');
  NewLines(1);
  PrintLine(text, {.colour = 12, .newlines = 1, .beep = true});
  doorSession.lastWarning = level;
}

}  // namespace

void ShowStatusLine() {
  int row = 0, column = 0;
  WinGetCursor(doorSession.currentWindow, row, column);
  uint16_t shape = pc::PeekWord(pc::kBiosDataSegment, pc::kBdaCursorShape);
  uint8_t start = pc::HighByte(shape), end = pc::LowByte(shape);
  if (start & kCursorHidden) {  // never seen shown: the usual underline
    start = 6;
    end = 7;
  }
  // Rows that would come out the same are left as they are; what drawing
  // leaves besides them (cursor shape, colour, window, cursor) still is.
  const long minute = CurrentMinuteOfDay();  // what ClockHhMm shows
  if (SameAsShown(minute)) {
    if (start != shape >> 8 || end != (shape & 0xFF)) pc::BiosSetCursorShape(start, end);
    doorSession.currentWindow = kStatusWindow;
  } else {
    pc::BiosSetCursorShape(kCursorHidden, 0);
    doorSession.currentWindow = kStatusWindow;
    DrawRow24();
    DrawRow25();
    pc::BiosSetCursorShape(start, end);
    NoteShown(minute);
  }
  SetLocalColor(inputState.inputColour, outputState.currentBg);
  doorSession.currentWindow = kMainWindow;
  WinSetCursor(kMainWindow, row, column);
}

void CheckTimeWarnings(int minutes) {
  if (doorSession.lastWarning != 5 && minutes == 5) Warn(5, "You have 5 minutes remaining.");
  if (doorSession.lastWarning != 3 && minutes == 3) Warn(3, "You have 3 minutes remaining.");
  if (doorSession.lastWarning != 1 && minutes == 1) Warn(1, "You have 1 minute remaining.");
  if (doorSession.lastWarning != 99 && minutes <= 0) {
    NewLines(2);
    outputState.skipTimeCheck.assign(1, 'N');
    doorSession.lastWarning = 99;
    PrintLine("Sorry, but your time is up!", {.colour = 12, .newlines = 1, .beep = true});
    doorSession.sessionEnd = "the caller's time ran out";
    CloseDoor();
  }
}

}  // namespace door
