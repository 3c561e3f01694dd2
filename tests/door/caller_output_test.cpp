// The output path: colour sequences, the embedded codes and macros on both
// sides, line breaks and their counter, clearing and erasing, centring, long
// texts, the local keyboard and the lost carrier.
#include "door/caller_output.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>

#include "door/comm_port.h"
#include "door/display_files.h"
#include "door/door_state.h"
#include "door_test_session.h"

using namespace door;
using namespace serial;

namespace {

using doortest::DoorTest;

const std::string kEsc = "\x1b";

TEST(AnsiColor, SequencesForColourPairs) {
  struct Case {
    int fg, bg;
    std::string sequence;
  } cases[] = {
      {12, 0, kEsc + "[1;31;40m"},  // bright forms set the intensity
      {7, 1, kEsc + "[0;37;44m"},  {0, 0, kEsc + "[0;30;40m"},  {14, 4, kEsc + "[1;33;41m"},
      {3, 6, kEsc + "[0;36;43m"},  {15, 8, kEsc + "[1;37;18m"},  // background 8 is not translated
      {9, 5, kEsc + "[1;34;45m"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(AnsiColor(c.fg, c.bg), c.sequence) << c.fg << " on " << c.bg;
}

class CallerOutput : public DoorTest {};

// What one text does on both sides: the bytes the caller receives, what the
// local row shows, and the attribute of its first character.
TEST_F(CallerOutput, CodesAndMacrosOnBothSides) {
  struct Case {
    std::string text;
    std::string sent;
    std::string shown;
    uint8_t firstAttribute;
  } cases[] = {
      {"@X0CHello", kEsc + "[1;31;40mHello", "Hello", 0x0C},
      {"@X1fAb", kEsc + "[1;37;44mAb", "Ab", 0x1F},  // lower-case hex digits
      {"@X7", kEsc + "[0;30;47m", "", 0},            // missing digit at the end counts as 0
      {"@X", kEsc + "[0;30;40m", "", 0},
      {"@XZZab", kEsc + "[0;30;40mab", "ab", 0x00},  // not hex: 0; four characters taken
      {"@X8F!", kEsc + "[1;37;18m!", "!", 0x8F},
      {"@XbA", "A", "A", 0x9E},  // blink: local only
      {"@XiA", "A", "A", 0xE1},  // inverse: local only
      {"@XnA", "A", "A", 0x1E},
      {"@XBA", kEsc + "[1;32;21m", "", 0},  // capital B is a background digit
      {"a@@b", "ab", "ab", 0x1E},
      {"@@", "", "", 0},
      {"mail@home", "mailhome", "mailhome", 0x1E},
      {"trailing @", "trailing ", "trailing", 0x1E},
      {"Hi @USER@!", "Hi JOHN SMITH!", "Hi JOHN SMITH!", 0x1E},
      {"@user@x", "x", "x", 0x1E},  // not a macro: nothing
      {"a@b@c", "ac", "ac", 0x1E},
      {"@X0C@FIRST@@X0E.", kEsc + "[1;31;40mJohn" + kEsc + "[1;33;40m.", "John.", 0x0C},
  };
  MakeRemote();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    ClearScreen();
    SetColor(14, 1);
    line_.sent.clear();
    PrintCodes(c.text);
    EXPECT_EQ(Sent(), c.sent);
    EXPECT_EQ(Row(1), c.shown);
    if (!c.shown.empty()) {
      EXPECT_EQ(AttributeAt(1, 1), c.firstAttribute);
    }
  }
}

TEST_F(CallerOutput, WithoutGraphicsColourCodesChangeOnlyTheLocalScreen) {
  MakeRemote();
  callerRecord.graphics = 0;
  PrintLine("@X0CRed", {.colour = 14});
  EXPECT_EQ(Sent(), "Red");
  EXPECT_EQ(AttributeAt(1, 1), 0x0C);
  EXPECT_EQ(outputState.currentFg, 12);
}

TEST_F(CallerOutput, PrintLineSendsColourTextBellAndLineBreaks) {
  MakeRemote();
  struct Case {
    std::string text;
    LineOptions options;
    std::string sent;
  } cases[] = {
      {"Hi", {.colour = 14, .newlines = 1}, kEsc + "[1;33;40mHi\r\n"},
      {"Hi", {.colour = 10, .newlines = 2, .beep = true}, kEsc + "[1;32;40mHi\a\r\n\r\n"},
      {"Hi", {}, "Hi"},
  };
  for (const Case& c : cases) {
    line_.sent.clear();
    PrintLine(c.text, c.options);
    EXPECT_EQ(Sent(), c.sent) << c.text << " " << c.options.colour;
  }
}

TEST_F(CallerOutput, NewLinesCountsAndStartsAgainAbove23) {
  outputState.lineCount = 23;
  NewLines(2);
  EXPECT_EQ(outputState.lineCount, 25);
  NewLines(1);
  EXPECT_EQ(outputState.lineCount, 1);
}

TEST_F(CallerOutput, ClearScreenSendsAFormFeedAndAnAnsiClearOnlyToARemoteCaller) {
  PrintLine("local text", {.colour = 14, .newlines = 1});
  MakeRemote();
  callerRecord.connectSpeed = 1;  // the port is open, but the session is local
  ClearScreen();
  EXPECT_TRUE(line_.sent.empty());
  EXPECT_EQ(Row(1), "");
  EXPECT_EQ(outputState.lineCount, 0);

  MakeRemote();
  PrintLine("remote text", {.colour = 14, .newlines = 3});
  line_.sent.clear();
  callerRecord.graphics = 0;
  ClearScreen();
  EXPECT_EQ(Sent(), "\f") << "plain text: the form feed alone";
  line_.sent.clear();
  callerRecord.graphics = 1;
  ClearScreen();
  EXPECT_EQ(Sent(), "\f\x1b[2J\x1b[H") << "ANSI: erase and home as well";
  EXPECT_EQ(outputState.lineCount, 0);
  int row, column;
  Cursor(row, column);
  EXPECT_EQ(row, 1);
  EXPECT_EQ(column, 1);
}

TEST_F(CallerOutput, EraseLineTakesTheLineBackToColumnOne) {
  MakeRemote();
  PrintLine("abc", {.colour = 14});
  line_.sent.clear();
  EraseLine();
  EXPECT_EQ(Sent(), "\b \b\b \b\b \b");
  EXPECT_EQ(Row(1), "");
  int row, column;
  Cursor(row, column);
  EXPECT_EQ(column, 1);
}

TEST_F(CallerOutput, CentredLineStartsAfterTheIndentMinusTheCursorColumn) {
  // 17 visible characters: indent 31, and the cursor stands in column 1.
  CentreText("@X0CHello @USER@!", {.colour = 14, .newlines = 1});
  EXPECT_EQ(Row(1), std::string(30, ' ') + "Hello JOHN SMITH!");
  PrintLine("ab", {.colour = 14});
  CentreText("@X0CHello @USER@!", {.colour = 14});  // from column 3: 28 blanks
  EXPECT_EQ(Row(2), "ab" + std::string(28, ' ') + "Hello JOHN SMITH!");
  NewLines(1);
  PrintLine("next", {.colour = 14});  // the indent was for that line alone
  EXPECT_EQ(Row(3), "next");
}

// A slow caller: at each wait of the door the line takes `bytesPerWait`
// more (none: it holds), and the transmit queue's fill is noted.
struct SlowCaller {
  serialtest::MemoryLine* line = nullptr;
  long bytesPerWait = 0;
  int waits = 0;
  int mostQueued = 0;
  static void AtWait(void* self) {
    auto* s = static_cast<SlowCaller*>(self);
    int sent = 0, queued = 0;
    ComOutStatus(1, sent, queued);
    s->mostQueued = std::max(s->mostQueued, queued);
    ++s->waits;
    s->line->Room(s->bytesPerWait);
  }
};

std::string Alphabets(size_t length) {
  std::string text;
  for (size_t i = 0; i < length; ++i) text += static_cast<char>('a' + i % 26);
  return text;
}

// A text longer than the transmit queue holds goes to the queue in pieces
// the queue can take whole, one after the other as the caller takes them.
TEST_F(CallerOutput, LongTextOnASlowLineArrivesWholeInPiecesTheQueueTakes) {
  MakeRemote();
  SlowCaller slow{&line_, 700};
  line_.Room(0);
  int hook = pc::AddIdleHook(&SlowCaller::AtWait, &slow);
  std::string text = Alphabets(10000);
  RemoteSend(text);
  pc::RemoveIdleHook(hook);
  EXPECT_EQ(Sent(), text);
  EXPECT_GE(slow.waits, 14);
  EXPECT_GT(slow.mostQueued, 0);
  EXPECT_LE(slow.mostQueued, static_cast<int>(kLongestRemoteWrite));
}

// A queue without room takes nothing: the text waits until it fits.
TEST_F(CallerOutput, AFullTransmitQueueIsWaitedOutNotDropped) {
  MakeRemote();
  SlowCaller slow{&line_, 500};
  line_.Room(0);
  std::string before = Alphabets(8000);
  ASSERT_EQ(ComWrite(1, before), kComOk);  // as good as full
  int hook = pc::AddIdleHook(&SlowCaller::AtWait, &slow);
  RemoteSend(std::string(1000, '!'));
  pc::RemoveIdleHook(hook);
  EXPECT_EQ(Sent(), before + std::string(1000, '!'));
  EXPECT_GE(slow.waits, 18);
}

// The caller hangs up while the door waits for a line that takes nothing
// more: the session ends as after any lost carrier, with what went out
// before in order.
TEST_F(CallerOutput, HangUpOnABlockedLineEndsTheSession) {
  doorSession.exitMessage = "Goodbye";
  MakeRemote();
  line_.Room(1000);
  CallerHangsUpLater();
  std::string text = Alphabets(10000);
  EXPECT_EQ(ExitCodeOf([&text] { RemoteSend(text); }), 0);
  EXPECT_EQ(Sent(), text.substr(0, 1000));
  EXPECT_EQ(callerRecord.connectSpeed, 1);
  EXPECT_EQ(Row(2), "Carrier Dropped...");
  EXPECT_EQ(Row(3), "Goodbye");
}

TEST_F(CallerOutput, RemoteOperationsDoNothingInALocalSession) {
  MakeRemote();
  callerRecord.connectSpeed = 1;  // the port is open, but the session is local
  CallerHasTyped("x");
  CallerHangsUp();  // not even looked at
  RemoteSend("text");
  EXPECT_EQ(RemoteCharsWaiting(), 0);
  std::string key = "unchanged";
  RemoteGetChar(key);
  EXPECT_EQ(key, "unchanged");
  EXPECT_TRUE(line_.sent.empty());
}

TEST_F(CallerOutput, CallerCharactersOneAtATime) {
  MakeRemote();
  CallerHasTyped("ab");
  EXPECT_EQ(RemoteCharsWaiting(), 2);
  std::string key;
  RemoteGetChar(key);
  EXPECT_EQ(key, "a");
  RemoteGetChar(key);
  EXPECT_EQ(key, "b");
  key = "left alone";
  RemoteGetChar(key);
  EXPECT_EQ(key, "left alone");
}

TEST_F(CallerOutput, KeyPressedGivesLocalKeysAndExtendedKeysAsZeroAndScanCode) {
  std::string key = "none";
  EXPECT_FALSE(KeyPressed(key));
  EXPECT_EQ(key, "none");
  pc::BiosPushKey(pc::KeystrokeFor('q'));
  pc::BiosPushKey(0x3D00);  // F3
  EXPECT_TRUE(KeyPressed(key));
  EXPECT_EQ(key, "q");
  EXPECT_TRUE(KeyPressed(key));
  EXPECT_EQ(key, std::string("\0\x3D", 2));
}

TEST_F(CallerOutput, LostCarrierEndsTheSessionOnTheLocalScreenOnly) {
  struct Case {
    const char* name;
    void (*operation)();
  } cases[] = {
      {"PrintLine", [] { PrintLine("never sent", {.colour = 14, .newlines = 1}); }},
      {"RemoteCharsWaiting", [] { RemoteCharsWaiting(); }},
      {"RemoteGetChar",
       [] {
         std::string key;
         RemoteGetChar(key);
       }},
      {"Pause", [] { Pause(5); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Boot();
    doorSession.exitMessage = "Goodbye";
    MakeRemote();
    CallerHangsUp();
    EXPECT_EQ(ExitCodeOf(c.operation), 0);
    EXPECT_TRUE(line_.sent.empty());
    EXPECT_EQ(callerRecord.connectSpeed, 1);
    EXPECT_EQ(Row(2), "Carrier Dropped...");
    EXPECT_EQ(AttributeAt(2, 1), 0x0C);
    EXPECT_EQ(Row(3), "Goodbye");  // the farewell follows, locally
  }
}

// The caller on a real line through the UART and the serial driver: what
// the caller receives, what he types, and his hang-up while the door waits.
TEST_F(CallerOutput, RemoteSessionThroughTheSerialPort) {
  int ends[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, ends), 0);
  int caller = ends[0];
  fcntl(caller, F_SETFL, O_NONBLOCK);
  pc::Settings settings;
  settings.com[0] = "fd:" + std::to_string(ends[1]) + ",notelnet";
  Boot(settings);
  callerRecord.connectSpeed = 2400;
  callerRecord.comPort = 1;
  callerRecord.dataBits = 8;
  OpenCommPort("", "");
  auto received = [caller] {
    std::string bytes;
    char buffer[4096];
    for (int quiet = 0; quiet < 3;) {
      pc::Idle();
      ssize_t n = read(caller, buffer, sizeof buffer);
      if (n > 0) {
        bytes.append(buffer, static_cast<size_t>(n));
        quiet = 0;
      } else {
        ++quiet;
      }
    }
    return bytes;
  };

  PrintLine("@X0CHello", {.colour = 14, .newlines = 1});
  std::string big;
  for (int i = 0; i < 10000; ++i) big += static_cast<char>('a' + i % 26);
  RemoteSend(big);  // more than the transmit queue holds
  EXPECT_EQ(received(), kEsc + "[1;33;40m" + kEsc + "[1;31;40mHello\r\n" + big);

  ASSERT_EQ(write(caller, "ok\r", 3), 3);
  const std::string typed = InputLine("Say: ", {.promptColour = 14});
  EXPECT_EQ(typed, "ok");
  EXPECT_EQ(received(), kEsc + "[1;33;40mSay: " + kEsc + "[1;36;40m" + kEsc + "[1;36;40mok\r\n");

  close(caller);  // the caller hangs up while the door waits
  EXPECT_EQ(ExitCodeOf([] { InputLine("Again: ", {.promptColour = 14}); }), 0);
  EXPECT_EQ(callerRecord.connectSpeed, 1);
  EXPECT_EQ(Row(3), "Again:");
  EXPECT_EQ(Row(4), "Carrier Dropped...");
}

// The door's waits for its pause's end and for the caller to take its
// output sleep through timer ticks to their next change: the pause's end,
// or the caller's line's own wake-up while it holds, where the byte the
// line takes then is followed by the rest at once. Each sees its change at
// once (waking at every tick, each took some ninety wake-ups and came up
// to a tick late).
TEST_F(CallerOutput, WaitsSleepThroughTicksToTheirNextChange) {
  constexpr double kStart = 12 * 3600 + 0.5;
  struct Case {
    const char* name;
    void (*wait)();
    bool callerHolds;  // until 5 seconds on
    double endsAt;
  } cases[] = {
      {"Pause", [] { Pause(5); }, false, 12 * 3600 + 5},  // counted in whole seconds
      {"RemoteSend", [] { RemoteSend("slowly"); }, true, kStart + 5},
      {"ComDrain",
       [] {
         ASSERT_EQ(ComWrite(1, "slowly"), kComOk);
         ComDrain();
       },
       true, kStart + 5},
  };
  static uint64_t heldUntil;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Boot();
    pc::SetManualClock(kStart);
    MakeRemote();
    WaitsForTheClock();
    line_.accepting = !c.callerHolds;
    heldUntil = pc::ClockNanos() + 5'000'000'000;
    // The caller's line as a device that asks for its look at the time it
    // takes output again (and for one a second later: a wait that missed
    // the change ends late instead of never).
    const int hook = pc::AddIdleHook(
        [](void* line) {
          auto& held = *static_cast<serialtest::MemoryLine*>(line);
          if (!held.accepting && pc::ClockNanos() >= heldUntil) held.Accept(true);
          pc::WakeAt(held.accepting ? heldUntil + 1'000'000'000 : heldUntil);
        },
        &line_);
    const int blocksBefore = testsupport::machineProbe.idleBlocks;
    c.wait();
    pc::RemoveIdleHook(hook);
    EXPECT_GE(pc::ClockSeconds(), c.endsAt);
    EXPECT_LT(pc::ClockSeconds(), c.endsAt + 1e-3);
    EXPECT_LT(testsupport::machineProbe.idleBlocks - blocksBefore, 5);
    EXPECT_EQ(Sent(), c.callerHolds ? "slowly" : "");
  }
}

TEST_F(CallerOutput, PauseWaitsTheSecondsAcrossMidnight) {
  pc::SetManualClock(86398);  // 23:59:58
  ClockRunsAtEachWait(1);
  Pause(5);
  EXPECT_EQ(CurrentSecondOfDay(), 3);
}

}  // namespace
