// Display files: paging with the More and Press-any-key prompts, abort keys,
// graphics variants, the missing-file message; the macro table, ProperName
// and VisibleText.
#include "door/display_files.h"

#include <gtest/gtest.h>

#include <vector>

#include "door/door_state.h"
#include "door_test_session.h"
#include "pc/interrupts.h"

using namespace door;

namespace {

using doortest::DoorTest;

// Shows files and macros through the display routines and checks both ends of the session: the
// bytes sent to the caller, and the text and attributes on the local screen. Keys are queued
// before the call under test, because a prompt waits for one. The paging tests write a numbered
// file, show it, and let ReadBack work out from the sent bytes how far it got and where the
// prompts came. Table tests boot again for every row, so screen, keys and sent bytes start afresh.
class DisplayFiles : public DoorTest {
 protected:
  // LINE01 .. LINEnn, CR LF after each.
  void WriteNumberedFile(const std::string& name, int lines) {
    std::string text;
    // Numbers below 10 get a leading zero, because ReadBack reads exactly two digits after LINE.
    // That holds for files of up to 99 lines.
    for (int i = 1; i <= lines; ++i)
      text += "LINE" + std::string(i < 10 ? "0" : "") + std::to_string(i) + "\r\n";
    WriteFile(name, text);
  }
  // The numbered lines the caller received, and after which line each More
  // prompt came.
  void ReadBack(int& lastLine, std::vector<int>& promptsAfter, bool& pressPrompt) {
    std::string sent = Sent();
    lastLine = 0;
    promptsAfter.clear();
    // Stepping 4 on moves past the word just found; without it the search would find the same line
    // again.
    for (size_t at = 0; (at = sent.find("LINE", at)) != std::string::npos; at += 4) {
      int line = std::stoi(sent.substr(at + 4, 2));
      EXPECT_EQ(line, lastLine + 1) << "lines in order, none twice";
      lastLine = line;
      size_t next = sent.find("LINE", at + 4);
      size_t more = sent.find("More [", at);
      if (more != std::string::npos && more < next) promptsAfter.push_back(line);
    }
    // The search starts at the last numbered line, so a Press prompt earlier in the output would
    // not count.
    pressPrompt = sent.find("Press [", sent.rfind("LINE")) != std::string::npos;
  }
};

TEST_F(DisplayFiles, PagingOfAFiftyLineFile) {
  struct Case {
    bool morePrompts, pressAtEnd;
    std::string answers;
    int lastLine;
    std::vector<int> promptsAfter;
    bool pressPrompt;
  } cases[] = {
      {1, 0, "YY", 50, {24, 48}, false},
      {1, 0, "C", 50, {24}, false},
      {1, 0, "N", 24, {24}, false},
      {1, 0, "xq", 50, {24, 48}, false},  // other keys: Y
      {1, 0, "y{ENTER}", 50, {24, 48}, false},
      {0, 0, "", 50, {}, false},
      {1, 1, "YYk", 50, {24, 48}, true},
      {0, 1, "k", 50, {}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answers + " more " + std::to_string(c.morePrompts));
    Boot();
    MakeRemote();
    WriteNumberedFile("NUMBERS", 50);
    Type(c.answers);
    // The file was written as NUMBERS, so the lookup has to ignore case.
    ShowFile("Numbers", {.morePrompts = c.morePrompts, .pressAtEnd = c.pressAtEnd});
    int lastLine;
    std::vector<int> promptsAfter;
    bool pressPrompt;
    ReadBack(lastLine, promptsAfter, pressPrompt);
    EXPECT_EQ(lastLine, c.lastLine);
    EXPECT_EQ(promptsAfter, c.promptsAfter);
    EXPECT_EQ(pressPrompt, c.pressPrompt);
    int row, column;
    Cursor(row, column);
    EXPECT_EQ(Row(row), "");  // the prompts are erased
    EXPECT_EQ(column, 1);
  }
}

TEST_F(DisplayFiles, AbortKeysFromEitherSideStopAfterTheCurrentLine) {
  struct Case {
    bool fromCaller;
    uint16_t keystroke;
    int lastLine;
  } cases[] = {
      {true, ' ', 1},  {false, 0x3920, 1},  // the space bar
      {true, 0x0B, 1}, {false, 0x250B, 1},  // Ctrl-K
      {true, 0x18, 1}, {false, 0x2D18, 1},  // Ctrl-X
      {true, 'A', 50}, {false, 0x1E41, 50},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keystroke);
    Boot();
    MakeRemote();
    WriteNumberedFile("NUMBERS", 50);
    if (c.fromCaller)
      CallerHasTyped(std::string(1, static_cast<char>(c.keystroke)));
    else
      pc::BiosPushKey(c.keystroke);
    ShowFile("NUMBERS");
    int lastLine;
    std::vector<int> promptsAfter;
    bool pressPrompt;
    ReadBack(lastLine, promptsAfter, pressPrompt);
    EXPECT_EQ(lastLine, c.lastLine);
  }
}

TEST_F(DisplayFiles, GraphicsVariantOnlyForAnsiCallersWhereAllowed) {
  // The variant is the file name with a G added. It takes both graphics equal to 1 and the option
  // set; graphics 2 gets the plain file.
  struct Case {
    int graphics;
    bool allowGraphics;
    std::string shown;
  } cases[] = {
      {1, 1, "ansi menu"},
      {0, 1, "plain menu"},
      {1, 0, "plain menu"},
      {2, 1, "plain menu"},
  };
  for (const Case& c : cases) {
    Boot();
    WriteFile("MAINM", "plain menu\r\n");
    WriteFile("MAINMG", "ansi menu\r\n");
    callerRecord.graphics = static_cast<int16_t>(c.graphics);
    ShowFile("Mainm", {.graphicsVariant = c.allowGraphics, .morePrompts = true});
    EXPECT_EQ(Row(1), c.shown) << c.graphics << " " << c.allowGraphics;
  }
  Boot();
  std::filesystem::remove("MAINMG");  // no variant: the file itself
  ShowFile("Mainm", {.graphicsVariant = true, .morePrompts = true});
  EXPECT_EQ(Row(1), "plain menu");
}

TEST_F(DisplayFiles, MissingFileGivesTheMessageWithTheBellThenThePrompt) {
  MakeRemote();
  doorSession.missingFileMessage = "No Menu is Available!";
  Type("k");
  ShowFile("Mainm", {.graphicsVariant = true, .morePrompts = true, .pressAtEnd = true});
  EXPECT_EQ(Row(1), "No Menu is Available!");
  EXPECT_EQ(AttributeAt(1, 1), 0x0C);
  std::string sent = Sent();
  // The bell stands between the text and the line end. The prompt is then searched from this
  // position on, so it has to come after the message.
  size_t message = sent.find("No Menu is Available!\a\r\n");
  ASSERT_NE(message, std::string::npos);
  EXPECT_NE(sent.find("Press [", message), std::string::npos);
}

TEST_F(DisplayFiles, CodesAndMacrosInsideAFileLine) {
  // Of the two @ in the middle, the first closes FIRST and the second opens the colour code X0E.
  // "Hi John" fills columns 1 to 7, so the new colour begins at the ! in column 8.
  WriteFile("HELLO", "@X0CHi @FIRST@@X0E!\r\n");
  ShowFile("HELLO");
  EXPECT_EQ(Row(1), "Hi John!");
  EXPECT_EQ(AttributeAt(1, 1), 0x0C);
  EXPECT_EQ(AttributeAt(1, 8), 0x0E);
}

TEST_F(DisplayFiles, MacroTable) {
  CallerRecord& c = callerRecord;
  c.bytesLeft = 5000;
  c.byteLimit = 999;
  c.city = FixedText("SPRINGFIELD", 24);
  c.dataPhone = FixedText("555-1234", 13);
  c.homePhone = FixedText("555-9876", 13);
  c.downBytes = 123456;
  c.downFiles = 7;
  c.expDate = FixedText("", 20);
  c.lastDateOn = FixedText("12-01-2026", 20);
  c.lastTimeOn = FixedText("", 5);
  c.timesOn = 25;
  c.security = 110;
  c.upFiles = -3;
  c.nodeNumber = 2;
  doorSession.boardName = "The Board";
  // Numbers carry a leading blank where a minus sign would stand: 7 gives " 7", but -3 gives "-3".
  // KBLEFT is whole kilobytes, 5000 / 1024 cut to 4. Texts of fixed width keep their trailing
  // blanks.
  struct Case {
    std::string token, expansion;
  } cases[] = {
      {"@BYTESLEFT@", " 5000"},
      {"@BYTELIMIT@", " 999"},
      {"@CITY@", "SPRINGFIELD             "},
      {"@DATAPHONE@", "555-1234     "},
      {"@DLBYTES@", " 123456"},
      {"@DLFILES@", " 7"},
      {"@EXPDATE@", std::string(20, ' ')},
      {"@FIRST@", "John"},
      {"@FIRSTU@", "JOHN"},
      {"@HOMEPHONE@", "555-9876     "},
      {"@KBLEFT@", " 4"},
      {"@LASTDATEON@", "12-01-2026          "},
      {"@LASTTIMEON@", "     "},
      {"@MINLEFT@", " 60"},
      {"@NUMTIMESON@", " 25"},
      {"@SECURITY@", " 110"},
      {"@TIMELEFT@", " 60"},
      {"@UPBYTES@", " 0"},
      {"@UPFILES@", "-3"},
      {"@USER@", "JOHN SMITH"},
      {"@BOARDNAME@", "The Board"},
      {"@NODE@", " 2"},
      {"@SYSDATE@", "12-22-2026"},
      {"@SYSTIME@", "12:00"},
      {"@user@", ""},  // compared exactly
      {"@UNKNOWN@", ""},
  };
  for (const Case& m : cases) EXPECT_EQ(ExpandMacro(m.token), m.expansion) << m.token;
}

TEST_F(DisplayFiles, FixedWidthMacrosShowTheirWidthForItemsNoReaderFilled) {
  // A new record has had no FixedText applied to its texts, so the macros themselves must supply
  // the blanks that keep columns lined up.
  callerRecord = CallerRecord{};
  const std::pair<const char*, size_t> cases[] = {
      {"@CITY@", 24},    {"@DATAPHONE@", 13},  {"@HOMEPHONE@", 13},
      {"@EXPDATE@", 20}, {"@LASTDATEON@", 20}, {"@LASTTIMEON@", 5},
  };
  for (const auto& [token, width] : cases)
    EXPECT_EQ(ExpandMacro(token), std::string(width, ' ')) << token;
}

TEST_F(DisplayFiles, MacrosThatAct) {
  MakeRemote();
  // Puts text on row 1 for @CLS@ to clear; the sent bytes are then emptied so that the comparisons
  // see the macros' output alone.
  PrintLine("before", {.colour = 14, .newlines = 1});
  line_.sent.clear();
  PrintCodes("@BEEP@");
  EXPECT_EQ(Sent(), "\a");
  line_.sent.clear();
  PrintCodes("@CLS@");
  EXPECT_EQ(Sent(), "\f\x1b[2J\x1b[H");
  EXPECT_EQ(Row(1), "");
  // One key for each of the two prompts.
  Type("kk");
  line_.sent.clear();
  PrintCodes("@MORE@@WAIT@");
  EXPECT_NE(Sent().find("More ["), std::string::npos);
  EXPECT_NE(Sent().find("Press ["), std::string::npos);
}

// The local beep is the BIOS teletype bell: counted on its way through the
// video service.
pc::FarPointer biosVideo;
int localBells = 0;
void CountBells(pc::Registers& r) {
  // AX 0E07h is teletype output (AH 0Eh) of the bell character (AL 07h). Every call is passed on,
  // so the screen keeps working while bells are counted.
  if (r.ax == 0x0E07) ++localBells;
  pc::CallFar(biosVideo, r);
}

TEST_F(DisplayFiles, BellRingsLocallyOnlyWhenThePageBellIsOn) {
  struct Case {
    // Only -1 turns the local bell on; 1 does not.
    int pageBell;
    int localBells;
  } cases[] = {{-1, 1}, {0, 0}, {1, 0}};
  for (const Case& c : cases) {
    Boot();
    MakeRemote();
    // The old vector is read before the hook goes in, since CountBells calls on through it. Read
    // afterwards, it would lead the hook back to itself.
    biosVideo = pc::GetVector(0x10);
    pc::SetVector(0x10, pc::RegisterEntry(CountBells));
    localBells = 0;
    callerRecord.pageBell = static_cast<int16_t>(c.pageBell);
    SoundBell();
    pc::SetVector(0x10, biosVideo);
    EXPECT_EQ(localBells, c.localBells) << c.pageBell;
    EXPECT_EQ(Sent(), "\a") << c.pageBell;  // the caller's bell either way
  }
}

TEST_F(DisplayFiles, MeasuringActsOnNothing) {
  MakeRemote();
  PrintLine("still here", {.colour = 14, .newlines = 1});
  line_.sent.clear();
  // A prompt here would wait for a key that never comes.
  EXPECT_EQ(VisibleText("@BEEP@@CLS@@MORE@@WAIT@x"), "x");
  EXPECT_TRUE(line_.sent.empty());
  EXPECT_EQ(Row(1), "still here");
}

TEST(ProperName, CapitalisesEachWord) {
  // Blanks at both ends go. A letter after a blank, a full stop or an apostrophe becomes a
  // capital, one after a hyphen does not: "MARY-ANN" gives "Mary-ann".
  struct Case {
    std::string name, proper;
  } cases[] = {
      {"  JOHN O'BRIEN  ", "John O'Brien"},
      {"MARY-ANN", "Mary-ann"},
      {"JR.", "Jr."},
      {"mc donald", "Mc Donald"},
      {"a.b.c", "A.B.C"},
      {"x'", "X'"},
      {"", ""},
      {"   ", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(ProperName(c.name), c.proper) << c.name;
}

TEST_F(DisplayFiles, VisibleTextDropsCodesAndExpandsMacros) {
  // A colour code is @X with two hex digits, or with one letter as in @Xb, which leaves the x
  // after it visible. A code cut short, as in @X7, shows nothing, and a stray @ is dropped while
  // the text around it stays.
  struct Case {
    std::string text, visible;
  } cases[] = {
      {"@X0CHello @USER@!", "Hello JOHN SMITH!"},
      {"@Xbx@Xiy@Xnz", "xyz"},
      {"a@@b", "ab"},
      {"mail@home", "mailhome"},
      {"@X7", ""},
      {"@user@!", "!"},
      {"@X1F@FIRST@@", "John"},
  };
  for (const Case& c : cases) EXPECT_EQ(VisibleText(c.text), c.visible) << c.text;
}

}  // namespace
