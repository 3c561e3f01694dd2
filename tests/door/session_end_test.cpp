// The session end: farewell lines and their colours, the drop-file
// write-back by type, the sharing retries, and exit code 0 through the DOS
// program end.
#include "door/session_end.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <vector>

#include "door/caller_output.h"
#include "door/caller_record.h"
#include "door/door_state.h"
#include "door/dos_services.h"
#include "door/line_input.h"
#include "door_test_session.h"
#include "pc/dos_files.h"
#include "pc/interrupts.h"
#include "pc/machine.h"
#include "pc/ports.h"

using namespace door;

namespace {

using doortest::DoorTest;

// The int 21h calls made while the door ends, seen as a driver would see
// them: hooked in the vector table, then passed on.
std::vector<pc::Registers> dosCalls;
pc::FarPointer previousDos;
void WatchDos(pc::Registers& regs) {
  dosCalls.push_back(regs);
  pc::CallFar(previousDos, regs);
}

class SessionEnd : public DoorTest {
 protected:
  void WatchDosCalls() {
    dosCalls.clear();
    previousDos = pc::GetVector(0x21);
    pc::SetVector(0x21, pc::RegisterEntry(&WatchDos));
  }
  static bool Called(uint16_t ax, uint16_t dx, uint16_t cx) {
    for (const pc::Registers& regs : dosCalls)
      if (regs.ax == ax && regs.dx == dx && regs.cx == cx) return true;
    return false;
  }
  static std::string Read(const std::string& name) {
    std::ifstream in(name, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
};

TEST_F(SessionEnd, LocalSessionShowsTheFarewellWritesNoDropFileAndEndsWithCodeZero) {
  doorSession.exitMessage = "Exiting the @X0CShopwick @X0ESystem...";
  doorSession.exitMessageColour = 14;
  doorSession.makerNotice = "@X07Made here";
  doorSession.makerNoticeColour = 14;
  WatchDosCalls();
  EXPECT_EQ(ExitCodeOf([] { CloseDoor(); }), 0);
  EXPECT_EQ(Row(1), "Exiting the Shopwick System...");
  EXPECT_EQ(AttributeAt(1, 1), 0x0E);
  EXPECT_EQ(AttributeAt(1, 13), 0x0C);
  EXPECT_EQ(Row(2), "Made here");
  EXPECT_EQ(AttributeAt(2, 1), 0x07);
  std::vector<std::string> files;  // no drop file: the sysop's log only
  for (const auto& entry : std::filesystem::directory_iterator(dir_))
    files.push_back(entry.path().filename().string());
  EXPECT_EQ(files, std::vector<std::string>{"SHOPWICK.LOG"});
  ASSERT_FALSE(dosCalls.empty());
  EXPECT_EQ(dosCalls.back().ax, 0x4C00);  // the DOS program end, exit code 0
}

TEST_F(SessionEnd, FarewellColoursOutsideOneToFifteenFallBack) {
  struct Case {
    int exitColour, makerColour;
    uint8_t exitAttribute, makerAttribute;
  } cases[] = {
      {0, 0, 0x0A, 0x0D},
      {16, 23, 0x0A, 0x0D},
      {14, 5, 0x0E, 0x05},
      {15, 1, 0x0F, 0x01},
  };
  for (const Case& c : cases) {
    Boot();
    doorSession.exitMessage = "Bye";
    doorSession.exitMessageColour = c.exitColour;
    doorSession.makerNotice = "Maker";
    doorSession.makerNoticeColour = c.makerColour;
    ExitCodeOf([] { CloseDoor(); });
    EXPECT_EQ(AttributeAt(1, 1), c.exitAttribute) << c.exitColour;
    EXPECT_EQ(AttributeAt(2, 1), c.makerAttribute) << c.makerColour;
  }
}

TEST_F(SessionEnd, NetworkModeRestoresTheSharingRetries) {
  doorSession.networkMode = true;
  WatchDosCalls();
  ExitCodeOf([] { CloseDoor(); });
  EXPECT_TRUE(Called(0x440B, 3, 1));
}

TEST_F(SessionEnd, RemoteCallerGetsTheFarewell) {
  MakeRemote();
  doorSession.exitMessage = "Bye";
  doorSession.exitMessageColour = 14;
  EXPECT_EQ(ExitCodeOf([] { CloseDoor(); }), 0);
  EXPECT_EQ(Sent().substr(0, 15), "\x1b[1;33;40mBye\r\n");
}

TEST_F(SessionEnd, AfterALostCarrierTheFarewellIsLocalAndTheDropFileIsStillWritten) {
  WriteFile("DOOR.SYS", "COM1:\r\n2400\r\n8\r\n1\r\nN\r\n");
  doorSession.dropFilePath = "DOOR.SYS";
  doorSession.dropFileType = "DOORSYS";
  doorSession.exitMessage = "Bye";
  MakeRemote();
  CallerHangsUp();
  EXPECT_EQ(ExitCodeOf([] { PrintLine("lost", {.colour = 14, .newlines = 1}); }), 0);
  EXPECT_TRUE(line_.sent.empty());
  EXPECT_EQ(Row(2), "Carrier Dropped...");
  EXPECT_EQ(Row(3), "Bye");
  std::string written = Read("DOOR.SYS");
  EXPECT_EQ(written.substr(0, 7), "COM1:\r\n");
  EXPECT_NE(written.find("\r\nJOHN SMITH\r\n"), std::string::npos);
}

// Each way a session ends is one line in the sysop's log: how, and the
// exit code.
TEST_F(SessionEnd, EveryWayOutIsInTheSysopsLog) {
  enum Way { KeyboardIdle, TimeUp, HangUp, SysopF8, StartupFailure };
  const struct Case {
    Way way;
    const char* logged;
  } cases[] = {
      {KeyboardIdle, "Session end: the keyboard time-out, exit code 0"},
      {TimeUp, "Session end: the caller's time ran out, exit code 0"},
      {HangUp, "Session end: the carrier dropped, exit code 0"},
      {SysopF8, "Session end: the sysop sent the caller back, exit code 0"},
      {StartupFailure, "Session end: a start-up failure, exit code 3"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.logged);
    Boot();
    std::filesystem::remove("SHOPWICK.LOG");
    auto input = [] { InputLine("Name: ", {.promptColour = 14}); };
    switch (c.way) {
      case KeyboardIdle:
        ClockRunsAtEachWait(1);
        EXPECT_EQ(ExitCodeOf(input), 0);
        break;
      case TimeUp:
        callerRecord.sessionDeadline = 722;  // 2 minutes left
        ClockRunsAtEachWait(10);
        EXPECT_EQ(ExitCodeOf(input), 0);
        break;
      case HangUp:
        MakeRemote();
        CallerHangsUp();
        EXPECT_EQ(ExitCodeOf([] { PrintLine("lost", {.colour = 14, .newlines = 1}); }), 0);
        break;
      case SysopF8:
        Type("ab{F8}");
        EXPECT_EQ(ExitCodeOf(input), 0);
        break;
      case StartupFailure:
        EXPECT_EQ(ExitCodeOf([] { CloseDoor(3); }), 3);
        break;
    }
    EXPECT_EQ(testsupport::SysopLogEvents(), std::vector<std::string>{c.logged});
  }
}

// The board's hang-up while the door is in a loop that never looks at the
// carrier: two seconds of the host's time later the machine ends the program, and the
// program's end still writes the drop file back, with the lost carrier on
// the sysop's screen.
TEST_F(SessionEnd, AProgramEndedAfterTheBoardsHangUpStillWritesTheDropFileBack) {
  int fds[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
  pc::Settings settings;
  settings.com[0] = "fd:" + std::to_string(fds[0]);
  settings.hostTime = &testsupport::kHostTimeTheTestMoves;
  Boot(settings);
  WriteFile("DOOR.SYS", "COM1:\r\n2400\r\n8\r\n1\r\nN\r\n");
  doorSession.dropFilePath = "DOOR.SYS";
  doorSession.dropFileType = "DOORSYS";
  MakeRemote();
  raise(SIGHUP);
  EXPECT_EQ(ExitCodeOf([] {
              for (;;) {
                pc::inp(0x3FA);
                testsupport::hostNanos += 10'000'000;
              }
            }),
            1);
  pc::Shutdown();  // the program's end, its exit chain with it
  bool shown = false;
  for (int row = 1; row <= 25; ++row) shown = shown || Row(row) == "Carrier Dropped...";
  EXPECT_TRUE(shown);
  const std::string written = Read("DOOR.SYS");
  EXPECT_EQ(written.substr(0, 7), "COM1:\r\n");
  EXPECT_NE(written.find("\r\nJOHN SMITH\r\n"), std::string::npos) << written;
  const std::vector<std::string> logged = testsupport::SysopLogEvents();
  ASSERT_FALSE(logged.empty());
  EXPECT_EQ(logged.back(),
            "Session end: ended by the machine 2 seconds after the board's hang-up, exit code 1");
  close(fds[0]);
  close(fds[1]);
}

}  // namespace

// A drop file that cannot be written back leaves the board its old one; the
// session still ends in order, with the exit code of a file error, and the
// sysop's log says which file and why.
TEST_F(SessionEnd, AFailedWriteBackIsLoggedAndEndsWithCodeOne) {
  const std::string before = "COM1:\r\n2400\r\n8\r\n1\r\nN\r\n";
  WriteFile("DOOR.SYS", before);
  doorSession.dropFilePath = "DOOR.SYS";
  doorSession.dropFileType = "DOORSYS";
  doorSession.sessionEnd = "the caller quit";
  std::filesystem::remove("SHOPWICK.LOG");
  pc::InjectFileFault(pc::FileFault::Write, pc::kDosDiskFull);
  testing::internal::CaptureStderr();
  EXPECT_EQ(ExitCodeOf([] { CloseDoor(); }), 1);
  const std::string told = testing::internal::GetCapturedStderr();
  pc::ClearFileFaults();
  EXPECT_EQ(Read("DOOR.SYS"), before);
  const std::string message =
      "Drop file DOOR.SYS not written back, the board finds it as it was: Disk full (DOS error "
      "39): DOOR.SYS";
  EXPECT_EQ(testsupport::SysopLogEvents(),
            (std::vector<std::string>{message, "Session end: the caller quit, exit code 1"}));
  EXPECT_EQ(told, message + "\n");
}
