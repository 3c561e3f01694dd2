// The sysop's keys: the board's switches, the caller sent back to the board,
// and the DOS shell with the screen saved and restored.
#include "door/sysop_keys.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "door/door_state.h"
#include "door/status_line.h"
#include "door_test_session.h"
#include "pc/interrupts.h"
#include "pc/memory.h"

using namespace door;

namespace {

using doortest::DoorTest;

// Builds the two-character form of an extended key: a NUL, then the scan code. The NUL is added by
// count because a plain literal would end at it.
std::string Key(uint8_t scan) {
  return std::string(1, '\0') + static_cast<char>(scan);
}
const std::string kF1 = Key(0x3B), kF3 = Key(0x3D), kF5 = Key(0x3F), kF8 = Key(0x42);
const std::string kAltX = Key(0x2D), kAltN = Key(0x31);

// A stand-in for the command interpreter: while "the shell runs" it draws
// on the screen, as a DOS program would, and the clock moves on.
pc::FarPointer savedDos;
// These stay outside the fixture because the interrupt handler is a plain function;
// InstallFakeShell sets them afresh.
double shellSeconds = 0;
int shellsRun = 0;
void FakeShell(pc::Registers& regs) {
  // Only AH=4Bh, the DOS call that runs a program, is faked. Other INT 21h calls go on to the
  // handler that was there before.
  if (regs.ah() != 0x4B) return pc::CallFar(savedDos, regs);
  ++shellsRun;
  // 80 columns by 25 rows at two bytes a cell make 4000 bytes; the step of 2 overwrites the
  // characters and leaves the attributes.
  for (uint16_t cell = 0; cell < 4000; cell += 2) pc::Poke(0xB800, cell, 'Z');
  pc::AdvanceClock(shellSeconds);
  // A clear carry flag is how DOS reports success.
  regs.carry = false;
}

class SysopKeys : public DoorTest {
 protected:
  void InstallFakeShell(double seconds) {
    shellSeconds = seconds;
    shellsRun = 0;
    // The old vector must be read before it is replaced, or FakeShell would pass calls on to
    // itself.
    savedDos = pc::GetVector(0x21);
    pc::SetVector(0x21, pc::RegisterEntry(FakeShell));
  }
};

TEST_F(SysopKeys, TogglesRedrawTheStatusLine) {
  callerRecord.printerFlag = 0;
  long deadline = 0;
  SysopKey(kF3, deadline);
  EXPECT_EQ(callerRecord.printerFlag, -1);
  EXPECT_NE(Row(24).find("(P)"), std::string::npos) << Row(24);
  SysopKey(kF3, deadline);
  EXPECT_EQ(callerRecord.printerFlag, 0);
  EXPECT_NE(Row(24).find("()"), std::string::npos) << Row(24);
}

TEST_F(SysopKeys, TheTwoRequestsNeverStayOnTogether) {
  struct Case {
    int16_t exitAfterCall, sysopNext;
    std::vector<std::string> keys;
    int16_t wantExit, wantNext;
  } cases[] = {
      {0, -1, {kAltX}, -1, 0},
      {-1, 0, {kAltN}, 0, -1},
      {-1, 0, {kAltN, kAltN}, 0, 0},
      {-1, 0, {kAltX}, 0, 0},
  };
  for (const Case& c : cases) {
    callerRecord.exitAfterCall = c.exitAfterCall;
    callerRecord.sysopNext = c.sysopNext;
    long deadline = 0;
    for (const std::string& key : c.keys) SysopKey(key, deadline);
    EXPECT_EQ(callerRecord.exitAfterCall, c.wantExit);
    EXPECT_EQ(callerRecord.sysopNext, c.wantNext);
  }
  callerRecord.exitAfterCall = 0;
  callerRecord.sysopNext = -1;
  long deadline = 0;
  SysopKey(kAltX, deadline);
  std::string row25 = Row(25);
  // With both requests on, the row would read 12:00XN12:00, so this text also shows that the N has
  // gone.
  EXPECT_NE(row25.find("12:00X12:00"), std::string::npos) << row25;
}

TEST_F(SysopKeys, UnknownKeysAndOddSwitchValuesChangeNothing) {
  callerRecord.pageBell = 5;  // neither on nor off: left alone
  // Offset 23 * 160 = 3680 is the first cell of row 24. A redraw would overwrite the mark, so its
  // survival proves there was none.
  pc::Poke(0xB800, 23 * 160, '#');
  long deadline = 1234;
  SysopKey(kF1, deadline);
  SysopKey(Key(0x3E), deadline);  // F4 on the odd value
  EXPECT_EQ(callerRecord.pageBell, 5);
  callerRecord.exitAfterCall = 5;
  callerRecord.sysopNext = -1;
  SysopKey(kAltX, deadline);  // an odd request leaves both alone
  EXPECT_EQ(callerRecord.exitAfterCall, 5);
  EXPECT_EQ(callerRecord.sysopNext, -1);
  EXPECT_EQ(deadline, 1234);
  EXPECT_EQ(pc::Peek(0xB800, 23 * 160), '#') << "the status line was not redrawn";
}

TEST_F(SysopKeys, F8InTheMiddleOfInputSendsTheCallerBack) {
  Type("ab{F8}");
  // F8 ends the program from inside InputLine, so the call never returns and the exit code is
  // checked instead.
  int code = ExitCodeOf([] { InputLine("Name: ", {.promptColour = 14}); });
  EXPECT_EQ(code, 0);
  bool shown = false;
  for (int row = 1; row <= 23; ++row)
    shown = shown || Row(row) == "Sysop requested you return to PCBoard...";
  EXPECT_TRUE(shown);
}

TEST_F(SysopKeys, ShellRestoresTheScreenAndLeavesNoSaveFile) {
  InstallFakeShell(1);
  PrintLine("before the shell", {.colour = 7, .newlines = 1});
  long deadline = 0;
  SysopKey(kF5, deadline);
  EXPECT_EQ(shellsRun, 1);
  EXPECT_FALSE(std::filesystem::exists("LK40.BSV"));
  EXPECT_EQ(Row(1), "before the shell");
  EXPECT_EQ(Row(4), "Sysop has exited to DOS, please wait...");
  EXPECT_EQ(Row(7), "Thank you for waiting!");
  EXPECT_EQ(RawRow(24).find('Z'), std::string::npos) << "the status rows are restored too";
}

TEST_F(SysopKeys, TheSaveFileHoldsTheScreenAsVideoMemoryHasIt) {
  PrintLine("saved", {.colour = 14});
  SaveScreen();
  std::ifstream in("LK40.BSV", std::ios::binary);
  std::string file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_EQ(file.size(), 4007u);
  // The header is the byte FD, then three little-endian words: segment B800, offset 0 and length
  // 0FA0, which is 4000. With its 7 bytes the file comes to 4007. The explicit length keeps the
  // NULs.
  EXPECT_EQ(file.substr(0, 7), std::string("\xFD\x00\xB8\x00\x00\xA0\x0F", 7));
  // The literal is split because "\x0Ea" would be read as one hex escape.
  EXPECT_EQ(file.substr(7, 4),
            "s\x0E"
            "a\x0E");
  pc::Poke(0xB800, 0, 'X');
  RestoreScreen();
  EXPECT_EQ(pc::Peek(0xB800, 0), 's');
  EXPECT_FALSE(std::filesystem::exists("LK40.BSV"));
}

TEST_F(SysopKeys, CallerIdleThroughALongShellIsNotLoggedOff) {
  InstallFakeShell(400);  // longer than the 300-second limit
  // The x is typed after the shell has used up 400 seconds, so it is accepted only if F5 restarted
  // the idle limit.
  Type("{F5}x{ENTER}");
  const std::string typed = InputLine("Name: ", {.promptColour = 14});
  EXPECT_EQ(typed, "x");
}

TEST_F(SysopKeys, ShellThatCannotStartStillComesBack) {
  long deadline = 0;
  SysopKey(kF5, deadline);  // no sysop terminal in a test: the exec fails
  EXPECT_FALSE(std::filesystem::exists("LK40.BSV"));
  // The idle limit restarts even when the shell fails: at 12:00:00 the deadline would be 43200 +
  // 300 = 43500.
  EXPECT_EQ(deadline, CurrentSecondOfDay() + 300);
}

}  // namespace
