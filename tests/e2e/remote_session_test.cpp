// Remote callers of the built door: shopwick started with a drop file and
// PC_COM1 on a socket pair or a loopback TCP socket it listens on, the test
// acting as the caller (telnet negotiation included) who shops, hangs up in
// the middle of the order form, or whose board sends the door a hang-up
// signal. The door's clock moves only when the test steps it.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/e2e/shop_fixture.h"

namespace {

namespace fs = std::filesystem;

using e2e::Caller;
using e2e::ReadWhole;
using e2e::WithoutAnsi;

class RemoteSession : public e2e::ShopFixture {
 protected:
  // The demo shop's configuration with this drop file on line 1.
  void Configure(const std::string& dropFile, const std::string& bytes) {
    testsupport::WriteShopConfig(shop_ / "REMOTE.CFG", dropFile);
    std::ofstream(shop_ / dropFile, std::ios::binary) << bytes;
  }
  // The board's seconds left: the write-back gives the door's own.
  static std::string DoorSys() {
    return testsupport::DoorSys({{testsupport::kDoorSysSecondsLeft, "9999"}});
  }
  static std::string PcBoardSys() {
    std::string r(128, ' ');
    r.replace(0, 8, "-1-1-1 0");
    r.replace(11, 1, "Y");
    r.replace(13, 5, "9600 ");
    r.replace(84, 11, "JANE TESTER");
    r[109] = 60;
    r[110] = 0;
    r[111] = 1;
    r[125] = '1';
    return r;
  }

  // Starts the door with COM1 on `line` (the PC_COM1 value); `inherit` is
  // handed to it as descriptor 3. Its clock is the caller's to step.
  void StartDoor(const std::string& line, int inherit = -1) {
    // Out of the way of the door's clock, which is handed over first.
    const int handed = inherit >= 0 ? fcntl(inherit, F_DUPFD_CLOEXEC, 100) : -1;
    const std::string out = (shop_ / "out.txt").string(), err = (shop_ / "err.txt").string();
    ShopFixture::StartDoor({"REMOTE.CFG"}, [&] {
      if (handed >= 0) e2e::HandOver(handed, 3);
      int null = open("/dev/null", O_RDONLY);
      dup2(null, 0);
      dup2(open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644), 1);
      dup2(open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644), 2);
      for (int fd = 4; fd < 1024; ++fd)
        if (fd != e2e::kDoorClockFd) close(fd);
      setenv("PC_DISPLAY", "none", 1);
      setenv("PC_COM1", line.c_str(), 1);
    });
    if (handed >= 0) close(handed);
  }
  // The door on one end of a socket pair, the test on the other.
  void StartOnSocketPair(const std::string& modifiers = "") {
    int fds[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
    StartDoor("fd:3" + modifiers, fds[0]);
    close(fds[0]);
    caller_.fd = fds[1];
  }
  // The door handed a socket listening on a loopback port the kernel
  // chose; the test connects to it (at once: the socket listens already).
  void StartListening(const std::string& modifiers = "") {
    sockaddr_in address;
    const int listener = testsupport::LoopbackSocket(address, true);
    ASSERT_GE(listener, 0);
    StartDoor("fd:3" + modifiers, listener);
    close(listener);
    caller_.fd = testsupport::ConnectTo(address);
    ASSERT_GE(caller_.fd, 0);
  }
  void ShopUpToTheAddress(const std::string& enter) { e2e::ShopUpToTheAddress(caller_, enter); }
};

TEST_F(RemoteSession, CallerShopsAndReceivesTheOrderForm) {
  Configure("DOOR.SYS", DoorSys());
  std::string before = ReadWhole(shop_ / "DOOR.SYS");
  StartOnSocketPair();
  e2e::ShopAWholeOrder(caller_);
  EXPECT_EQ(DoorEnds(), 0) << Errors();

  std::string seen = WithoutAnsi(caller_.received);
  EXPECT_NE(caller_.received.find("\x1b[1;33;40m"), std::string::npos) << "ANSI colour";
  EXPECT_NE(seen.find("Enter your Full Name: Jane Tester"), std::string::npos) << "the door echoes";
  e2e::ExpectTheOrderForm(caller_);
  EXPECT_NE(ReadWhole(shop_ / "DOOR.SYS"), before) << "the drop file was written back";
  EXPECT_NE(Screen().find("Come back soon!"), std::string::npos);
}

TEST_F(RemoteSession, TelnetClientOnTcpGetsCharacterModeAndUtf8) {
  Configure("PCBOARD.SYS", PcBoardSys());
  StartListening(",telnet,utf8");
  const std::string greeting = "\xFF\xFB\x01\xFF\xFB\x03\xFF\xFD\x03";
  ASSERT_TRUE(caller_.WaitFor(greeting));
  // A client's usual answers, and an offer the door refuses.
  caller_.Type("\xFF\xFD\x01\xFF\xFD\x03\xFF\xFB\x03\xFF\xFB\x18");
  ASSERT_TRUE(caller_.WaitFor("to continue:"));
  EXPECT_NE(caller_.received.find("\u2554\u2550\u2550"), std::string::npos) << "boxes as UTF-8";
  EXPECT_EQ(caller_.received.find('\xC9'), std::string::npos) << "no CP437 bytes";
  caller_.Type("x");
  ASSERT_TRUE(caller_.WaitFor("Command or Store Name:"));
  // Refused once the door has read what the client sent, and nothing more
  // is negotiated.
  size_t refusal = caller_.received.find("\xFF\xFE\x18", greeting.size());
  ASSERT_NE(refusal, std::string::npos);
  EXPECT_EQ(caller_.received.find('\xFF', greeting.size()), refusal);
  EXPECT_EQ(caller_.received.find('\xFF', refusal + 3), std::string::npos);
  caller_.Type(std::string("lanterns\r\0", 10));  // Enter as CR NUL
  ASSERT_TRUE(caller_.WaitFor("Storm lantern, brass"));
  ASSERT_TRUE(caller_.WaitFor("Quit   :"));
  caller_.Type("Q\r");
  ASSERT_TRUE(caller_.WaitFor("Command or Store Name:"));
  caller_.Type("quit\r\n");  // and as CR LF
  ASSERT_TRUE(caller_.WaitFor("Come back soon!"));
  caller_.ReadToEnd();
  EXPECT_EQ(DoorEnds(), 0) << Errors();
  EXPECT_NE(WithoutAnsi(caller_.received).find("Name: lanterns\r\n"), std::string::npos);
}

TEST_F(RemoteSession, HangingUpInTheOrderFormEndsTheDoorInOrder) {
  Configure("DOOR.SYS", DoorSys());
  std::string before = ReadWhole(shop_ / "DOOR.SYS");
  StartOnSocketPair();
  ShopUpToTheAddress("\r");
  caller_.Type("Jane Tester\r");
  ASSERT_TRUE(caller_.WaitFor("Street Address:"));
  caller_.HangUp();
  EXPECT_EQ(DoorEnds(), 0) << Errors();
  EXPECT_NE(Screen().find("Carrier Dropped..."), std::string::npos) << Screen();
  EXPECT_NE(ReadWhole(shop_ / "DOOR.SYS"), before) << "the drop file was written back";
  EXPECT_EQ(Errors(), "");
}

TEST_F(RemoteSession, BoardsHangUpSignalEndsTheDoorInOrder) {
  for (int signal : {SIGHUP, SIGTERM}) {
    SCOPED_TRACE(signal);
    Configure("DOOR.SYS", DoorSys());
    std::string before = ReadWhole(shop_ / "DOOR.SYS");
    StartOnSocketPair();
    ASSERT_TRUE(caller_.WaitFor("to continue:"));
    caller_.Type("x");
    ASSERT_TRUE(caller_.WaitFor("Command or Store Name:"));
    kill(pid_, signal);
    EXPECT_EQ(DoorEnds(), 0) << Errors();
    EXPECT_NE(Screen().find("Carrier Dropped..."), std::string::npos) << Screen();
    EXPECT_NE(ReadWhole(shop_ / "DOOR.SYS"), before) << "the drop file was written back";
    EndCall();
  }
}

// A welcome file of `count` numbered 80-byte lines (no graphics variant).
std::vector<std::string> WriteLongWelcome(const fs::path& shop, int count) {
  std::vector<std::string> lines;
  std::string file;
  for (int i = 1; i <= count; ++i) {
    char number[16];
    std::snprintf(number, sizeof number, "%05d ", i);
    std::string line = number;
    while (line.size() < 80)
      line += static_cast<char>('a' + (static_cast<size_t>(i) + line.size()) % 26);
    lines.push_back(line);
    file += line + "\r\n";
  }
  fs::remove(shop / "WELCOMEG");
  std::ofstream(shop / "WELCOME", std::ios::binary) << file;
  return lines;
}

std::string Joined(const std::vector<std::string>& lines, size_t from, size_t to) {
  std::string text;
  for (size_t i = from; i < to; ++i) text += lines[i] + "\r\n";
  return text;
}

constexpr const char* kAnyKeyPrompt = "                         Press [ANY KEY] to continue:";

// Reads until `text` has come (as it is on the wire) at or after `from`;
// gives where it starts, or npos. Lines of a long file are found without
// going through the whole text again for each.
size_t ReadUntil(testsupport::RemoteCaller& caller, const std::string& text, size_t from) {
  for (;;) {
    const size_t at = caller.received.find(text, from);
    if (at != std::string::npos) return at;
    pollfd wait{caller.fd, POLLIN, 0};
    if (poll(&wait, 1, 20000) <= 0) return std::string::npos;
    char buffer[65536];
    const ssize_t n = recv(caller.fd, buffer, sizeof buffer, 0);
    if (n <= 0) return std::string::npos;
    caller.received.append(buffer, static_cast<size_t>(n));
  }
}

// Keys that do not stop a display, typed while it streams, are taken and
// dropped between lines; every line still comes, once and in order.
TEST_F(RemoteSession, LongDisplayFileArrivesWholeAndInOrderWhileKeysAreTyped) {
  Configure("DOOR.SYS", DoorSys());
  const std::vector<std::string> lines = WriteLongWelcome(shop_, 12000);
  StartOnSocketPair();
  ASSERT_TRUE(caller_.WaitFor("ontinous?"));
  caller_.Type("C");
  size_t at = caller_.received.size();
  for (size_t i = 1000; i < lines.size(); i += 1000) {
    at = ReadUntil(caller_, lines[i - 1], at);
    ASSERT_NE(at, std::string::npos) << i << Errors();
    caller_.Type("x");
  }
  ASSERT_NE(ReadUntil(caller_, "to continue:", at), std::string::npos) << Errors();
  const std::string seen = WithoutAnsi(caller_.received);
  const size_t first = seen.find(lines[0]);
  ASSERT_NE(first, std::string::npos);
  EXPECT_EQ(seen.compare(first, Joined(lines, 0, 24).size(), Joined(lines, 0, 24)), 0);
  const std::string rest = Joined(lines, 24, lines.size()) + kAnyKeyPrompt;
  const size_t resumed = seen.find(lines[24]);
  ASSERT_NE(resumed, std::string::npos);
  EXPECT_EQ(seen.compare(resumed, rest.size(), rest), 0) << "every line, once, in order";
}

// A space typed at once stops the display between two lines: the caller
// gets whole lines up to there, then the prompt.
TEST_F(RemoteSession, KeyStopsALongDisplayFileBetweenLines) {
  Configure("DOOR.SYS", DoorSys());
  const std::vector<std::string> lines = WriteLongWelcome(shop_, 12000);
  StartOnSocketPair();
  ASSERT_TRUE(caller_.WaitFor("ontinous?"));
  caller_.Type("C ");
  ASSERT_NE(ReadUntil(caller_, "to continue:", caller_.received.size()), std::string::npos)
      << Errors();
  const std::string seen = WithoutAnsi(caller_.received);
  const size_t resumed = seen.find(lines[24]);
  const size_t prompt = seen.find(kAnyKeyPrompt);
  ASSERT_NE(resumed, std::string::npos);
  ASSERT_NE(prompt, std::string::npos);
  ASSERT_GT(prompt, resumed);
  const size_t shown = prompt - resumed;
  ASSERT_EQ(shown % 82, 0u) << "whole lines only";
  const size_t stopped = 24 + shown / 82;
  EXPECT_LT(stopped, lines.size()) << "the key stopped the display";
  EXPECT_EQ(seen.substr(resumed, shown), Joined(lines, 24, stopped));
}

}  // namespace
