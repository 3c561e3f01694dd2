// Line input: the allowed-character filter, single keys, length limits,
// backspace, echo to both sides, the keyboard time-out, the sysop's keys and
// the sysop chat with its word wrap and time credit.
#include "door/line_input.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "door/door_state.h"
#include "door_test_session.h"
#include "tests/test_machine.h"

using namespace door;

namespace {

using doortest::DoorTest;

const std::string kEsc = "\x1b";

class LineInput : public DoorTest {};

TEST_F(LineInput, FilterLimitsBackspaceAndSingleKeys) {
  struct Case {
    std::string allowed;  // empty: every character
    int maxLength;
    bool upcase;
    std::string keys;
    std::string text;
    std::string row;
  } cases[] = {
      {"ABC", 0, false, "aA{ENTER}", "A", "Name: A"},  // the test is exact
      {"YN", -1, false, "yY", "Y", "Name: Y"},         // the first allowed key ends it
      {"YN", -1, false, "yn{ENTER}", "", "Name:"},     // lower case is not taken
      {"", 8, false, "123456789{ENTER}", "12345678", "Name: 12345678"},
      {"", 8, false, "123456789{BS}{BS}xy{ENTER}", "123456xy", "Name: 123456xy"},
      {"", 0, false, "{BS}ab{BS}c{ENTER}", "ac", "Name: ac"},  // backspace on nothing does nothing
      {"", 0, true, "abc{ENTER}", "ABC", "Name: abc"},
      {"", 0, false, "{ENTER}", "", "Name:"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    Boot();
    Type(c.keys);
    const std::string typed = InputLine("Name: ", {.maxLength = c.maxLength,
                                                   .promptColour = 14,
                                                   .allowed = c.allowed,
                                                   .upcaseOnEnter = c.upcase});
    EXPECT_EQ(typed, c.text);
    EXPECT_EQ(Row(1), c.row);
    int row, column;
    Cursor(row, column);
    EXPECT_EQ(row, 2);  // Enter's line break
    EXPECT_EQ(column, 1);
  }
}

TEST_F(LineInput, PromptInItsColourTypingInTheInputColour) {
  inputState.inputColour = 11;
  Type("ab{ENTER}");
  InputLine("Name: ", {.promptColour = 14});
  EXPECT_EQ(AttributeAt(1, 1), 0x0E);
  EXPECT_EQ(AttributeAt(1, 7), 0x0B);
}

TEST_F(LineInput, EchoOffShowsAndErasesNothing) {
  Type("secret{BS}{ENTER}");
  const std::string typed = InputLine("Word: ", {.promptColour = 14, .echo = false});
  EXPECT_EQ(typed, "secre");
  EXPECT_EQ(Row(1), "Word:");
}

TEST_F(LineInput, EnterWithoutNewlineLeavesTheCursorOnTheLine) {
  Type("ok{ENTER}");
  const std::string typed = InputLine("Go: ", {.promptColour = 14, .newlineOnEnter = false});
  EXPECT_EQ(typed, "ok");
  int row, column;
  Cursor(row, column);
  EXPECT_EQ(row, 1);
  EXPECT_EQ(column, 7);
}

// Without characters of its own an input takes every code from 1 to 255.
TEST_F(LineInput, EveryCharacterCodeButNulIsTakenByDefault) {
  ASSERT_EQ(AllCharacters().size(), 255u);
  for (size_t i = 0; i < 255; ++i) EXPECT_EQ(static_cast<uint8_t>(AllCharacters()[i]), i + 1);
  MakeRemote();
  CallerTypes(std::string("a\0\xE9~\r", 5));
  EXPECT_EQ(InputLine("", {.promptColour = 14}), "a\xE9~");
}

TEST_F(LineInput, BothSidesTypeIntoOneLineEchoedWithoutColourSequences) {
  MakeRemote();
  Type("ab");
  CallerTypes("cd\r");
  const std::string typed = InputLine("Name: ", {.promptColour = 14});
  EXPECT_EQ(typed, "abcd");
  EXPECT_EQ(Row(1), "Name: abcd");
  EXPECT_EQ(Sent(), kEsc + "[1;33;40mName: " + kEsc + "[1;36;40m" + kEsc + "[1;36;40mabcd\r\n");
}

TEST_F(LineInput, CallersDelErasesLikeBackspace) {
  MakeRemote();
  CallerTypes(
      "abc\x7f\x7f"
      "d\r");
  const std::string typed = InputLine("Name: ", {.promptColour = 14});
  EXPECT_EQ(typed, "ad");
  EXPECT_EQ(Row(1), "Name: ad");
}

TEST_F(LineInput, ExtendedKeysGoToTheSysopKeys) {
  Type("{F3}{F1}x{ENTER}");
  const std::string typed = InputLine("", {.promptColour = 14});
  EXPECT_EQ(callerRecord.printerFlag, -1);
  EXPECT_EQ(typed, "x");
}

TEST_F(LineInput, KeyboardTimeOutComesJustAfterTheLimitAlsoAcrossMidnight) {
  struct Case {
    double start;
    long lastKey;  // second of the day
  } cases[] = {
      {12 * 3600.0, 12 * 3600 + 200},
      {86400 - 100.0, 100},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.start);
    Boot();
    pc::SetManualClock(c.start);
    callerRecord.sessionDeadline = (CurrentMinuteOfDay() + 60) % 1440;
    Later(200);
    Type("a");  // an accepted key starts the 300 seconds again
    ClockRunsAtEachWait(1);
    EXPECT_EQ(ExitCodeOf([] { InputLine("Name: ", {.promptColour = 14}); }), 0);
    // The loop looks once or twice a second here.
    EXPECT_GE(CurrentSecondOfDay() - c.lastKey, 301);
    EXPECT_LE(CurrentSecondOfDay() - c.lastKey, 302);
    EXPECT_EQ(Row(1), "Name: aSorry, but your keyboard time has expired!");
    EXPECT_EQ(AttributeAt(1, 8), 0x0C);
  }
}

// At a prompt where nothing comes, the door sleeps through timer ticks to
// its own next change: the minute (its status line's clock) and, in the
// time-out's last minute, each second. It sees each one at once (waking at
// every tick, it took up to two ticks).
TEST_F(LineInput, AWaitingPromptSleepsThroughTicksToItsNextChange) {
  pc::SetManualClock(12 * 3600 + 30.5);
  callerRecord.sessionDeadline = (CurrentMinuteOfDay() + 60) % 1440;
  WaitsForTheClock();
  static double worstLag;  // from a minute's turn to its clock on the status line
  worstLag = 0;
  pc::AddIdleHook(
      [](void*) {
        const std::string row = Row(25);
        if (row.substr(row.size() - 5) != ClockHhMm())
          worstLag = std::max(worstLag, std::fmod(pc::ClockSeconds(), 60));
      },
      nullptr);
  const int blocksBefore = testsupport::machineProbe.idleBlocks;
  EXPECT_EQ(ExitCodeOf([] { InputLine("Name: ", {.promptColour = 14}); }), 0);
  EXPECT_EQ(Row(1), "Name: Sorry, but your keyboard time has expired!");
  EXPECT_EQ(CurrentSecondOfDay(), 12 * 3600 + 30 + 301);
  EXPECT_LT(worstLag, 1e-3);
  EXPECT_LT(testsupport::machineProbe.idleBlocks - blocksBefore, 200);  // a tick each: about 5,500
}

// Nothing comes at a prompt for minutes: the door blocks once to each
// minute's turn and no more often (no second's or tick's wake-up), until
// the key comes.
TEST_F(LineInput, AWaitingPromptBlocksOnceToEachMinute) {
  pc::SetManualClock(12 * 3600 + 30 * 60 + 30.5);
  callerRecord.sessionDeadline = (CurrentMinuteOfDay() + 60) % 1440;
  inputState.keyboardTimeout = 600;  // its last minute is far off
  WaitsForTheClock();
  static bool typed;
  typed = false;
  const int hook = pc::AddIdleHook(
      [](void*) {
        if (typed || pc::ClockSeconds() < 12 * 3600 + 33 * 60) return;
        typed = true;
        pc::BiosPushKey(0x1C0D);  // Enter
      },
      nullptr);
  const int blocksBefore = testsupport::machineProbe.idleBlocks;
  InputLine("Name: ", {.promptColour = 14});
  pc::RemoveIdleHook(hook);
  EXPECT_TRUE(typed);
  EXPECT_EQ(CurrentSecondOfDay(), 12 * 3600 + 33 * 60) << "woken at the minute";
  EXPECT_EQ(testsupport::machineProbe.idleBlocks - blocksBefore, 3) << "to 12:31, 12:32 and 12:33";
}

// A chat in an input of 8 characters: long chat lines, each side's colour
// before each of its characters, the limit and the line typed before the
// chat back afterwards, and the chat's whole minutes given back.
TEST_F(LineInput, ChatInsideAnInput) {
  MakeRemote();
  Type("abc{F10}hello");
  CallerTypes("hi");
  Later(240);
  CallerTypes(" ");
  Later(240);
  Type(" ");
  Later(179);  // 10 minutes 59 seconds in all
  Type("{ESC}defghijk{ENTER}");
  const std::string typed = InputLine("Name: ", {.maxLength = 8, .promptColour = 14});

  EXPECT_EQ(typed, "abcdefgh");
  EXPECT_EQ(Row(1), "Name: abc");
  EXPECT_EQ(Row(4), "Sysop started chat at 12:00");
  EXPECT_EQ(Row(6), "Hello, JOHN SMITH. This is SAM SYSOP. hellohi");
  EXPECT_EQ(Row(9), "Sysop ended chat at 12:10");
  EXPECT_EQ(Row(12), "Name: abcdefgh");
  EXPECT_EQ(AttributeAt(4, 1), 0x0F);
  EXPECT_EQ(AttributeAt(6, 1), 0x0A);
  EXPECT_EQ(AttributeAt(6, 39), 0x0A);  // the sysop's words in light green
  EXPECT_EQ(AttributeAt(6, 44), 0x0B);  // the caller's in the input colour

  std::string sysop = kEsc + "[1;32;40m", caller = kEsc + "[1;36;40m";
  EXPECT_NE(Sent().find(sysop + "h" + sysop + "e" + sysop + "l" + sysop + "l" + sysop + "o" +
                        caller + "h" + caller + "i"),
            std::string::npos);
  EXPECT_EQ(callerRecord.sessionDeadline, 790);
  EXPECT_EQ(doorSession.chatCredit, 10);
}

// The caller's name in the sysop's greeting, and what the caller types in
// the chat, show as they are on both sides, never as codes or macros.
TEST_F(LineInput, ChatShowsTheCallersTextAsItIs) {
  const std::string texts[] = {"@BOARDNAME@@USER@", "@X0CJO@@HN@X4F", "MAIL@HOME @"};
  for (const std::string& text : texts) {
    SCOPED_TRACE(text);
    Boot();
    MakeRemote();
    callerRecord.graphics = 0;
    doorSession.boardName = "The Lamplight BBS";
    callerRecord.callerName = text;
    Type("{F10}");
    CallerTypes(" " + text);
    Type("{ESC}{ENTER}");
    InputLine("", {.promptColour = 14});
    const std::string greeting = "Hello, " + text + ". This is SAM SYSOP.";
    EXPECT_EQ(Row(6), greeting + "  " + text);
    EXPECT_NE(Sent().find(greeting + "  " + text), std::string::npos) << Sent();
  }
}

TEST_F(LineInput, ChatLinesWrapAtColumn79) {
  // The greeting is 38 characters; 40 more bring the cursor to column 79.
  Type("{F10}" + std::string(40, 'x') + "{ENTER}" + std::string(78, 'y') + "z{ESC}{ENTER}");
  const std::string typed = InputLine("", {.promptColour = 14});
  EXPECT_EQ(Row(6), "Hello, JOHN SMITH. This is SAM SYSOP.");
  EXPECT_EQ(Row(7), std::string(40, 'x'));  // the word moved to a new line
  EXPECT_EQ(Row(8), std::string(78, 'y'));  // no blank: the line stays, a new one starts
  EXPECT_EQ(Row(9), "z");
  EXPECT_EQ(Row(12), "Sysop ended chat at 12:00");
  EXPECT_EQ(typed, "");
}

TEST_F(LineInput, ChatCreditGivesWholeMinutesAcrossMidnight) {
  struct Case {
    long start;
    double now;
    int deadline;
    int minutes;
    int newDeadline;
  } cases[] = {
      {36000, 36000 + 659, 700, 10, 710},
      {85800, 300, 1435, 15, 10},  // 23:50:00 to 00:05:00
      {43200, 43259, 800, 0, 800},
  };
  for (const Case& c : cases) {
    pc::SetManualClock(c.now);
    callerRecord.sessionDeadline = c.deadline;
    doorSession.chatCredit = 4;
    CreditChatTime(c.start);
    EXPECT_EQ(callerRecord.sessionDeadline, c.newDeadline) << c.start;
    EXPECT_EQ(doorSession.chatCredit, 4 + c.minutes) << c.start;
  }
}

}  // namespace
