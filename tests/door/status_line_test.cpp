// The sysop's status line, the time warnings and the time-up end, and a
// whole local session from start-up to the end with the screen checked.
#include "door/status_line.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "door/door_init.h"
#include "door/door_state.h"
#include "door/session_end.h"
#include "door_test_session.h"

using namespace door;

namespace {

using doortest::DoorTest;

// An expected status row: each text at its column (right after the text
// before it when that column is passed), blanks between, 79 columns; the
// 80th is never written.
std::string Placed(const std::vector<std::pair<int, std::string>>& pieces) {
  std::string row;
  for (const auto& [column, text] : pieces) {
    if (static_cast<int>(row.size()) < column - 1) row.resize(static_cast<size_t>(column - 1), ' ');
    row += text;
  }
  row.resize(79, ' ');
  return row;
}

class StatusLine : public DoorTest {};

TEST_F(StatusLine, RowsAsTheSysopSeesThem) {
  struct Case {
    bool network;
    int node;
    int speed;
    std::string name;
    int printer, bell, alarm, graphics, minutesLeft, exitAfter, sysopNext;
    std::string row24, row25;
    uint8_t nodeAttribute;
  } cases[] = {
      {false, 1, 1, "JOHN SMITH", 0, -1, -1, 1, 60, 0, 0,
       Placed({{3, " (Local) JOHN SMITH"}, {40, "(BA)"}, {46, "(GR)"}, {62, "Timeleft :  60"}}),
       Placed({{1, " Lanternkit 4.0"}, {32, "Shopwick 1.0B /F"}, {68, "12:00 12:00"}}), 0x70},
      {true, 3, 2400, "JOHN SMITH", -1, 0, -1, 2, 5, -1, 0,
       Placed({{1, "3  (2400) JOHN SMITH"}, {40, "(PA)"}, {46, "(AVT)"}, {62, "Timeleft :  5"}}),
       Placed({{1, " Lanternkit 4.0"}, {32, "Shopwick 1.0B /F"}, {68, "12:00X12:00"}}), 0x4E},
      {true, 12, 19200, "AL", 0, 0, 0, 0, -1, -1, -1,
       Placed({{1, "12 (19200) AL"}, {40, "()"}, {46, "(NGR)"}, {62, "Timeleft : -1"}}),
       Placed({{1, " Lanternkit 4.0"}, {32, "Shopwick 1.0B /F"}, {68, "12:00XN12:00"}}), 0x4E},
      {false, 1, 1, std::string(40, 'N'), 0, 0, 0, 1, 60, 0, -1,
       Placed({{3, " (Local) " + std::string(40, 'N')},
               {40, "()"},
               {46, "(GR)"},
               {62, "Timeleft :  60"}}),
       Placed({{1, " Lanternkit 4.0"}, {32, "Shopwick 1.0B /F"}, {68, "12:00N12:00"}}), 0x70},
      // A switch holding neither -1 nor 0 is neither on nor off.
      {false, 1, 1, "AL", 1, 1, 1, 1, 60, 1, 0,
       Placed({{3, " (Local) AL"}, {40, "()"}, {46, "(GR)"}, {62, "Timeleft :  60"}}),
       Placed({{1, " Lanternkit 4.0"}, {32, "Shopwick 1.0B /F"}, {68, "12:0012:00"}}), 0x70},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.row24);
    Boot();
    doorSession.networkMode = c.network;
    doorSession.programName = "Shopwick";
    doorSession.programVersion = "1.0B /F";
    callerRecord.nodeNumber = static_cast<int16_t>(c.node);
    callerRecord.connectSpeed = c.speed;
    callerRecord.callerName = c.name;
    callerRecord.printerFlag = static_cast<int16_t>(c.printer);
    callerRecord.pageBell = static_cast<int16_t>(c.bell);
    callerRecord.callerAlarm = static_cast<int16_t>(c.alarm);
    callerRecord.graphics = static_cast<int16_t>(c.graphics);
    callerRecord.minutesLeft = c.minutesLeft;
    callerRecord.exitAfterCall = static_cast<int16_t>(c.exitAfter);
    callerRecord.sysopNext = static_cast<int16_t>(c.sysopNext);
    uint8_t column80[2] = {AttributeAt(24, 80), AttributeAt(25, 80)};

    ShowStatusLine();
    EXPECT_EQ(RawRow(24).substr(0, 79), c.row24);
    EXPECT_EQ(RawRow(25).substr(0, 79), c.row25);
    EXPECT_EQ(AttributeAt(24, 1), c.nodeAttribute);
    EXPECT_EQ(AttributeAt(24, 3), 0x70);
    EXPECT_EQ(AttributeAt(24, 79), 0x70);
    EXPECT_EQ(AttributeAt(25, 2), 0x71);
    EXPECT_EQ(AttributeAt(25, 16), 0x70);
    EXPECT_EQ(AttributeAt(25, 79), 0x70);
    if (c.exitAfter == -1 || c.sysopNext == -1) {
      EXPECT_EQ(AttributeAt(25, 73), 0x87);  // blinking
    }
    EXPECT_EQ(AttributeAt(24, 80), column80[0]);
    EXPECT_EQ(AttributeAt(25, 80), column80[1]);
  }
}

// The caller's name from the drop file is data: its "@" codes, control
// characters and escape sequences show as their characters, in place, and
// act on nothing (the status rows and the main window stay as they are).
TEST_F(StatusLine, TheCallersNameShowsAsItIs) {
  const std::string names[] = {
      "@USER@ @X0C@@",
      "A\x1b[2JB",
      "A\x1b[31mRED\x1b[0m",
      "A\fB\rC\nD\aE\bF\tG",
  };
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    Boot();
    doorSession.programName = "Shopwick";
    doorSession.programVersion = "1.0B /F";
    callerRecord.callerName = name;
    PrintLine("main window text", {.colour = 7});
    for (int draw = 0; draw < 2; ++draw) {
      ShowStatusLine();
      EXPECT_EQ(
          RawRow(24).substr(0, 79),
          Placed({{3, " (Local) " + name}, {40, "()"}, {46, "(GR)"}, {62, "Timeleft :  60"}}));
      EXPECT_EQ(AttributeAt(24, 12), 0x70);
      EXPECT_EQ(RawRow(25).substr(0, 16), " Lanternkit 4.0 ");
      EXPECT_EQ(Row(1), "main window text");
    }
  }
}

TEST_F(StatusLine, DrawingLeavesTheCursorWhereTheInputIs) {
  PrintLine("Name: ab", {.colour = 14});
  ShowStatusLine();
  int row, column;
  Cursor(row, column);
  EXPECT_EQ(row, 1);
  EXPECT_EQ(column, 9);
  EXPECT_EQ(doorSession.currentWindow, kMainWindow);
  pc::Frame frame = pc::CaptureFrame();
  EXPECT_TRUE(frame.cursorVisible);
  EXPECT_EQ(frame.cursorRow, 0);
  EXPECT_EQ(frame.cursorColumn, 8);
  PrintLine("c");  // output goes on in the main window
  EXPECT_EQ(Row(1), "Name: abc");
}

// Counts the warnings a caller gets while the minutes run down, with two
// lines of output in every minute.
TEST_F(StatusLine, EachWarningOnceAndNoneAboveTheStartingMinutes) {
  struct Case {
    int startMinutes;
    int five, three, one;
  } cases[] = {
      {7, 1, 1, 1},
      {4, 0, 1, 1},
      {2, 0, 0, 1},
  };
  const std::string red = "\x1b[1;31;40m";
  auto count = [](const std::string& text, const std::string& what) {
    int n = 0;
    for (size_t at = 0; (at = text.find(what, at)) != std::string::npos; at += what.size()) ++n;
    return n;
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.startMinutes);
    Boot();
    MakeRemote();
    callerRecord.sessionDeadline = 720 + c.startMinutes;
    for (int left = c.startMinutes; left >= 1; --left) {
      pc::SetManualClock((720 + c.startMinutes - left) * 60 + 30.0);
      PrintLine("x", {.colour = 14, .newlines = 1});
      PrintLine("y", {.colour = 14, .newlines = 1});
    }
    pc::SetManualClock((720 + c.startMinutes) * 60 + 1.0);
    EXPECT_EQ(ExitCodeOf([] { PrintLine("z", {.colour = 14, .newlines = 1}); }), 0);

    std::string sent = Sent();
    EXPECT_EQ(count(sent, "\r\n" + red + "You have 5 minutes remaining.\a\r\n"), c.five);
    EXPECT_EQ(count(sent, "\r\n" + red + "You have 3 minutes remaining.\a\r\n"), c.three);
    EXPECT_EQ(count(sent, "\r\n" + red + "You have 1 minute remaining.\a\r\n"), c.one);
    EXPECT_EQ(count(sent, "\r\n\r\n" + red + "Sorry, but your time is up!\a\r\n"), 1);
    EXPECT_EQ(sent.find("z"), std::string::npos);  // the session ended before it
    // The line after a warning keeps its own colour.
    EXPECT_NE(sent.find("remaining.\a\r\n\x1b[1;33;40mx"), std::string::npos);
    EXPECT_EQ(doorSession.lastWarning, 99);
  }
}

TEST_F(StatusLine, TimeUpEndsTheSessionInsideAnInput) {
  callerRecord.sessionDeadline = 722;  // 2 minutes left
  ClockRunsAtEachWait(10);
  EXPECT_EQ(ExitCodeOf([] { InputLine("Name: ", {.promptColour = 14}); }), 0);
  EXPECT_EQ(CurrentMinuteOfDay(), 722);
  EXPECT_EQ(Row(1), "Name:");
  EXPECT_EQ(Row(2), "You have 1 minute remaining.");
  EXPECT_EQ(Row(5), "Sorry, but your time is up!");
  EXPECT_EQ(AttributeAt(5, 1), 0x0C);
}

// Start-up with a LOCAL command line, the log-on questions answered at the
// keyboard, a line printed and one read, and the end; the status rows as
// the sysop sees them all along.
TEST_F(StatusLine, WholeLocalSession) {
  WriteFile("DOOR.CFG", "C:\\PCB\\PCBOARD.SYS\r\nThe Board\r\nSam\r\nSysop\r\n");
  for (char c : std::string("john smith\ry\r"))
    pc::BiosPushKey(pc::KeystrokeFor(static_cast<uint8_t>(c)));
  DoorInit("DOOR.CFG LOCAL");
  doorSession.programName = "Shopwick";
  doorSession.programVersion = "1.0B /F";
  doorSession.exitMessage = "Bye";

  ClearScreen();
  PrintLine("@X0BWelcome, @FIRST@!", {.colour = 14, .newlines = 1});
  Type("hello{ENTER}");
  const std::string typed = InputLine("Say: ", {.promptColour = 14});
  EXPECT_EQ(typed, "hello");

  std::string row24 =
      Placed({{3, " (Local) JOHN SMITH"}, {40, "(BA)"}, {46, "(GR)"}, {62, "Timeleft :  500"}});
  std::string row25 =
      Placed({{1, " Lanternkit 4.0"}, {32, "Shopwick 1.0B /F"}, {68, "12:00 12:00"}});
  EXPECT_EQ(RawRow(24).substr(0, 79), row24);
  EXPECT_EQ(RawRow(25).substr(0, 79), row25);
  EXPECT_EQ(RawRow(24).substr(0, 11), "   (Local) ");
  EXPECT_EQ(Row(1), "Welcome, John!");
  EXPECT_EQ(Row(2), "Say: hello");

  EXPECT_EQ(ExitCodeOf([] { CloseDoor(); }), 0);
  EXPECT_EQ(Row(3), "Bye");
  std::string screen = pc::ScreenText();
  EXPECT_NE(screen.find("Welcome, John!\nSay: hello\nBye\n"), std::string::npos);
  EXPECT_NE(screen.find("\n   (Local) JOHN SMITH"), std::string::npos);
  EXPECT_NE(screen.find("\n Lanternkit 4.0"), std::string::npos);
}

}  // namespace
