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

#include "door/door_state.h"
#include "door_test_session.h"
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

TEST_F(SessionEnd, LocalSessionShowsTheFarewellWritesNothingAndEndsWithCodeZero) {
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
  EXPECT_TRUE(std::filesystem::is_empty(dir_));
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
  EXPECT_EQ(ExitCodeOf([] { PrintLine("lost", 0, 1, 14); }), 0);
  EXPECT_TRUE(line_.sent.empty());
  EXPECT_EQ(Row(2), "Carrier Dropped...");
  EXPECT_EQ(Row(3), "Bye");
  std::string written = Read("DOOR.SYS");
  EXPECT_EQ(written.substr(0, 7), "COM1:\r\n");
  EXPECT_NE(written.find("\r\nJOHN SMITH\r\n"), std::string::npos);
}

// The board's hang-up while the door is in a loop that never looks at the
// carrier: two real seconds later the machine ends the program, and the
// program's end still writes the drop file back, with the lost carrier on
// the sysop's screen.
TEST_F(SessionEnd, AProgramEndedAfterTheBoardsHangUpStillWritesTheDropFileBack) {
  int fds[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
  pc::Settings settings;
  settings.com[0] = "fd:" + std::to_string(fds[0]);
  Boot(settings);
  WriteFile("DOOR.SYS", "COM1:\r\n2400\r\n8\r\n1\r\nN\r\n");
  doorSession.dropFilePath = "DOOR.SYS";
  doorSession.dropFileType = "DOORSYS";
  MakeRemote();
  raise(SIGHUP);
  EXPECT_EQ(ExitCodeOf([] {
              for (;;) {
                pc::inp(0x3FA);
                usleep(1000);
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
  close(fds[0]);
  close(fds[1]);
}

}  // namespace
