// The built door started as Linux boards start a native door, with no
// PC_COMn in its environment: a DOOR32.SYS naming an inherited telnet
// socket (Synchronet's socket door), the caller on a pty that is the door's
// controlling terminal with the 52-line DOOR.SYS (a stdio door), and an
// inetd-style service with the socket on standard input. Each shops a whole
// order, and each has a start-up failure seen where the sysop looks.
#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/e2e/shop_fixture.h"

namespace {

namespace fs = std::filesystem;
using e2e::Caller;
using e2e::ReadWhole;
using e2e::WithoutAnsi;

// The board's socket, as Synchronet hands it over: some descriptor above 2.
constexpr int kBoardSocket = 7;

std::string Door32Sys(int handle, int commType = 2) {
  std::string text;
  for (const std::string& line :
       {std::to_string(commType), std::to_string(handle), std::string("115200"),
        std::string("Synchronet 3.20"), std::string("12"), std::string("Jane Tester"),
        std::string("jane"), std::string("50"), std::string("60"), std::string("1"),
        std::string("2")})
    text += line + "\r\n";
  return text;
}

// DOOR.SYS in the 52-line form ENiGMA writes: Y/N switches, conferences on
// line 23, and lines 32 to 52 of the board's own.
std::vector<std::string> DoorSys52(const std::string& port) {
  std::vector<std::string> lines = {port,
                                    "38400",
                                    "8",
                                    "1",
                                    "N",
                                    "Y",
                                    "Y",
                                    "Y",
                                    "N",
                                    "Jane Tester",
                                    "Springfield, IL",
                                    "555-123-4567",
                                    "555-765-4321",
                                    "",
                                    "20",
                                    "12",
                                    "12/21/26",
                                    "3600",
                                    "60",
                                    "GR",
                                    "25",
                                    "N",
                                    "1,2,3,4,5,6,7",
                                    "1",
                                    "12/31/99",
                                    "0",
                                    "Y",
                                    "0",
                                    "0",
                                    "0",
                                    "100"};
  const char* more[] = {"Y", "N", "0",    "0",    "Jane",  "",  "00:00",
                        "Y", "N", "N",    "2",    "1024",  "0", "12/22/26",
                        "0", "0", "ANSI", "jane", "0,1,2", "Y", "1"};
  for (const char* line : more) lines.push_back(line);
  return lines;
}

std::string Joined(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  return text;
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0, end;
  while ((end = text.find("\r\n", start)) != std::string::npos) {
    lines.push_back(text.substr(start, end - start));
    start = end + 2;
  }
  return lines;
}

class Boards : public e2e::ShopFixture {
 protected:
  void SetUp() override {
    ShopFixture::SetUp();
    fs::create_directories(shop_ / "node2");
    // One configuration for every node: line 1 names no node's file.
    testsupport::WriteShopConfig(shop_ / "SHOP.CFG", "/bbs/data/DOOR.SYS");
  }

  // Starts shopwick in the shop with `arguments`, as a board's child: a
  // session of its own, no PC_COMn. `setUp` arranges descriptors 0 to 2 and
  // whatever else the board hands over, in the child.
  template <typename SetUp>
  void StartBoardDoor(const std::vector<std::string>& arguments, SetUp setUp) {
    StartDoor(arguments, [&] {
      setsid();
      setUp();
      for (const char* name : {"PC_COM1", "PC_COM2", "PC_COM3", "PC_COM4", "PC_DISPLAY"})
        unsetenv(name);
    });
  }
  int ErrorsTo() const {
    return open((shop_ / "err.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  }

  // Synchronet's socket door: DOOR32.SYS names the telnet socket it hands
  // over; standard input is /dev/null.
  void StartSocketDoor(const std::vector<std::string>& arguments) {
    int fds[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
    StartBoardDoor(arguments, [&] {
      dup2(fds[0], kBoardSocket);
      int null = open("/dev/null", O_RDWR);
      dup2(null, 0);
      dup2(null, 1);
      dup2(ErrorsTo(), 2);
      for (int fd = 3; fd < 1024; ++fd)
        if (fd != kBoardSocket && fd != e2e::kDoorClockFd) close(fd);
    });
    close(fds[0]);
    caller_.fd = fds[1];
  }
  // A stdio door: the caller on a pty that the door gets as its controlling
  // terminal (standard error too, as boards do it).
  void StartPtyDoor(const std::vector<std::string>& arguments) {
    int master = posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master, 0);
    ASSERT_EQ(grantpt(master), 0);
    ASSERT_EQ(unlockpt(master), 0);
    const std::string slave = ptsname(master);
    StartBoardDoor(arguments, [&] {
      int tty = open(slave.c_str(), O_RDWR);  // the session's controlling terminal
      dup2(tty, 0);
      dup2(tty, 1);
      dup2(tty, 2);
      for (int fd = 3; fd < 1024; ++fd)
        if (fd != e2e::kDoorClockFd) close(fd);
    });
    caller_.fd = master;
  }
  // inetd (nowait) or a systemd socket unit with Accept=yes: the accepted
  // connection on standard input and output.
  void StartInetdDoor(const std::vector<std::string>& arguments) {
    int fds[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
    StartBoardDoor(arguments, [&] {
      dup2(fds[0], 0);
      dup2(fds[0], 1);
      dup2(ErrorsTo(), 2);
      for (int fd = 3; fd < 1024; ++fd)
        if (fd != e2e::kDoorClockFd) close(fd);
    });
    close(fds[0]);
    caller_.fd = fds[1];
  }

  // ENiGMA½'s socket door: the board listens on a loopback port of its
  // own and the door connects with -COM tcp:127.0.0.1:PORT (`arguments`
  // say so where they hold PORT). The listener is the test's all along, so
  // no one else can take the port.
  void StartTcpDoor(std::vector<std::string> arguments) {
    sockaddr_in address;
    const int listener = testsupport::LoopbackSocket(address, true);
    ASSERT_GE(listener, 0);
    for (std::string& argument : arguments) {
      const size_t at = argument.find("PORT");
      if (at != std::string::npos) argument.replace(at, 4, std::to_string(ntohs(address.sin_port)));
    }
    StartBoardDoor(arguments, [&] {
      int null = open("/dev/null", O_RDWR);
      dup2(null, 0);
      dup2(null, 1);
      dup2(ErrorsTo(), 2);
      for (int fd = 3; fd < 1024; ++fd)
        if (fd != e2e::kDoorClockFd) close(fd);
    });
    pollfd wait{listener, POLLIN, 0};
    if (poll(&wait, 1, 20000) == 1) caller_.fd = accept(listener, nullptr, nullptr);
    close(listener);
    ASSERT_GE(caller_.fd, 0) << "the door connects";
  }

  bool DoorRunning() { return pid_ > 0 && waitpid(pid_, nullptr, WNOHANG) == 0; }
  void Write(const fs::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
  }
};

// Door time stands still (the stepped clock, never stepped here): none of
// the door's own time limits can end a wait; only what the caller (or the
// board) does ends it.
const char* const kHeldClock = e2e::kDoorClock;

const std::string kTelnetGreeting = "\xFF\xFB\x01\xFF\xFB\x03\xFF\xFD\x03";

TEST_F(Boards, Door32SocketDoorShopsAWholeOrder) {
  const std::string door32 = Door32Sys(kBoardSocket);
  Write(shop_ / "node2" / "door32.sys", door32);
  StartSocketDoor({"SHOP.CFG", "-D", (shop_ / "node2" / "door32.sys").string(), "-N", "2"});
  e2e::ShopAWholeOrder(caller_);
  EXPECT_EQ(DoorEnds(), 0) << Errors();
  e2e::ExpectTheOrderForm(caller_);
  EXPECT_EQ(caller_.received.find(kTelnetGreeting), std::string::npos)
      << "the board settled the telnet options: nothing renegotiated";
  EXPECT_NE(caller_.received.find("\f\x1b[2J\x1b[H"), std::string::npos) << "an ANSI clear";
  EXPECT_NE(WithoutAnsi(caller_.received).find("Jane Tester"), std::string::npos);
  EXPECT_EQ(ReadWhole(shop_ / "node2" / "door32.sys"), door32) << "DOOR32.SYS is not written back";
  EXPECT_EQ(Errors(), "");
}

TEST_F(Boards, PtyStdioDoorWithTheLongDoorSysShopsAndWritesBack) {
  std::vector<std::string> board = DoorSys52("COM1:");
  board[17] = "9999";  // the board's seconds: the door writes its own
  Write(shop_ / "node2" / "DOOR.SYS", Joined(board));
  StartPtyDoor({"SHOP.CFG", "-DROPFILE", (shop_ / "node2" / "DOOR.SYS").string()});
  e2e::ShopAWholeOrder(caller_);
  EXPECT_EQ(DoorEnds(), 0);
  e2e::ExpectTheOrderForm(caller_);
  EXPECT_EQ(caller_.received.find("\x1b[?1049h"), std::string::npos)
      << "the sysop's screen is not drawn on the caller's terminal";

  const std::vector<std::string> after = Lines(ReadWhole(shop_ / "node2" / "DOOR.SYS"));
  ASSERT_EQ(after.size(), 52u);
  EXPECT_EQ(after[22], board[22]) << "the conferences, commas and all";
  for (size_t line = 31; line < 52; ++line) EXPECT_EQ(after[line], board[line]) << line + 1;
  for (size_t line : {5u, 6u, 7u, 8u})
    EXPECT_EQ(after[line], board[line]) << "Y/N as the board wrote";
  // The door's seconds left, in whole minutes, without blanks as the board
  // wrote: six seconds of door time passed (the two pauses the caller
  // stepped), so the whole hour is left.
  EXPECT_EQ(after[17], "3600");
}

TEST_F(Boards, InetdServiceSpeaksTelnetAndShops) {
  Write(shop_ / "DOOR.SYS", Joined(DoorSys52("COM1:")));
  StartInetdDoor({"SHOP.CFG", "-D", "DOOR.SYS"});
  ASSERT_TRUE(caller_.WaitFor(kTelnetGreeting)) << "the door asks for character mode";
  caller_.Type("\xFF\xFD\x01\xFF\xFD\x03\xFF\xFB\x03");
  e2e::ShopAWholeOrder(caller_);
  EXPECT_EQ(DoorEnds(), 0) << Errors();
  e2e::ExpectTheOrderForm(caller_);
  EXPECT_NE(WithoutAnsi(caller_.received).find("Enter your Full Name: Jane Tester"),
            std::string::npos)
      << "the door echoes";
}

// A start-up failure in each set-up: its message where the sysop looks and
// on the caller's screen, with its exit code; the caller's key ends the door.
TEST_F(Boards, StartupFailuresAreSeen) {
  {
    SCOPED_TRACE("socket door, configuration short of the shop's lines: the line is open");
    Write(shop_ / "SHORT.CFG", "/bbs/DOOR32.SYS\r\nThe Lamplight BBS\r\nSam\r\nSysop\r\nSam\r\n");
    Write(shop_ / "node2" / "DOOR32.SYS", Door32Sys(kBoardSocket));
    StartSocketDoor({"SHORT.CFG", "-D", (shop_ / "node2" / "DOOR32.SYS").string()});
    const std::string message =
        "Input past end of file: configuration file ( SHORT.CFG ) has no line 6";
    EXPECT_TRUE(caller_.WaitFor(message)) << WithoutAnsi(caller_.received);
    caller_.Type("x");
    caller_.ReadToEnd();
    EXPECT_EQ(DoorEnds(), 2);
    EXPECT_NE(Errors().find(message), std::string::npos) << Errors();
    EndCall();
  }
  {
    SCOPED_TRACE("pty door, no drop file: standard error is the caller's terminal");
    StartPtyDoor({"SHOP.CFG", "-D", "node2/door.sys"});
    EXPECT_TRUE(caller_.WaitFor("Could not find ( node2/door.sys )!\r\n"))
        << WithoutAnsi(caller_.received);
    caller_.Type("x");
    caller_.ReadToEnd();
    EXPECT_EQ(DoorEnds(), 3);
    EXPECT_EQ(caller_.received, "Could not find ( node2/door.sys )!\r\n") << "once, and no NUL";
    EndCall();
  }
  {
    SCOPED_TRACE("inetd, a rate the port cannot take");
    std::vector<std::string> lines = DoorSys52("COM1:");
    lines[1] = "12345";
    Write(shop_ / "DOOR.SYS", Joined(lines));
    StartInetdDoor({"SHOP.CFG", "-D", "DOOR.SYS"});
    EXPECT_TRUE(caller_.WaitFor("Error -2 opening comm port\r\n"));
    caller_.Type("x");
    EXPECT_EQ(DoorEnds(), 4);
    EXPECT_EQ(Errors(), "Error -2 opening comm port\n");
  }
}

// ENiGMA½ with io: socket: the door connects to the board. A start-up
// failure reaches the caller, whole, and the door waits for him to read it
// (door time is held: only his key ends the wait).
TEST_F(Boards, StartupFailureIsToldOnATcpLineBeforeTheDoorEnds) {
  clock_ = kHeldClock;
  struct Case {
    std::vector<std::string> arguments;
    std::string message;
    int exitCode;
  } cases[] = {
      {{"SHOP.CFG", "-D", "node2/door.sys", "-N", "2", "-COM", "tcp:127.0.0.1:PORT"},
       "Could not find ( node2/door.sys )!\r\n",
       3},
      {{"NOSUCH.CFG", "-D", "node2/door.sys", "-COM", "tcp:127.0.0.1:PORT"},
       "Configuration file ( NOSUCH.CFG ) not found!\r\n",
       2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    StartTcpDoor(c.arguments);
    ASSERT_TRUE(caller_.WaitFor(c.message)) << WithoutAnsi(caller_.received);
    EXPECT_TRUE(DoorRunning()) << "the caller has time to read it";
    caller_.Type("x");
    caller_.ReadToEnd();
    EXPECT_EQ(DoorEnds(), c.exitCode);
    EXPECT_EQ(caller_.received, c.message) << "nothing else, and no NUL";
    const std::string text = c.message.substr(0, c.message.size() - 2);
    EXPECT_EQ(Errors(), text + "\n") << "standard error is not the caller's line";
    const std::string log = ReadWhole(shop_ / "SHOPWICK.LOG");
    EXPECT_NE(log.find("shopwick: Start-up: " + text + "\n"), std::string::npos) << log;
    EXPECT_NE(log.find("Start-up failed, exit code " + std::to_string(c.exitCode)),
              std::string::npos)
        << log;
    EndCall();
  }
}

// WWIV and Envy write DOOR32.SYS with comm type 0 (local) for every caller,
// with the socket on line 2 and the door on their own line: WWIV's Socket
// mode with -COM fd:%H,settled, WWIV's STDIO mode and Envy on a pty the
// door leads. The caller is served there.
TEST_F(Boards, Door32SayingLocalServesTheCallerOnTheBoardsLine) {
  for (bool pty : {false, true}) {
    SCOPED_TRACE(pty ? "a pty the door leads" : "-COM fd:7,settled");
    const fs::path dropFile = shop_ / "node2" / "door32.sys";
    Write(dropFile, Door32Sys(kBoardSocket, 0));
    if (pty)
      StartPtyDoor({"SHOP.CFG", "-D", dropFile.string(), "-N", "2"});
    else
      StartSocketDoor({"SHOP.CFG", "-D", dropFile.string(), "-COM", "fd:7,settled"});
    ASSERT_TRUE(caller_.WaitFor("to continue:")) << WithoutAnsi(caller_.received);
    caller_.Type("x");
    ASSERT_TRUE(caller_.WaitFor("Command or Store Name:"));
    caller_.Type("quit\r");
    ASSERT_TRUE(caller_.WaitFor("Come back soon!"));
    caller_.ReadToEnd();
    EXPECT_EQ(DoorEnds(), 0);
    EndCall();
  }
}

// ENiGMA½ writes DORINFO1.DEF line 10 as 2 ("ANSI color"): the colour is
// ANSI, so is the clear.
TEST_F(Boards, DorinfoGraphicsTwoClearsTheScreenTheAnsiWay) {
  Write(shop_ / "node2" / "DORINFO1.DEF",
        "The Lamplight BBS\r\nSam\r\nSysop\r\nCOM1\r\n38400 BAUD,N,8,1\r\n0\r\nJane\r\n"
        "Tester\r\nSpringfield, IL\r\n2\r\n20\r\n60\r\n");
  StartPtyDoor({"SHOP.CFG", "-D", (shop_ / "node2" / "DORINFO1.DEF").string()});
  ASSERT_TRUE(caller_.WaitFor("to continue:")) << WithoutAnsi(caller_.received);
  EXPECT_NE(caller_.received.find("\f\x1b[2J\x1b[H"), std::string::npos) << caller_.received;
  EXPECT_NE(caller_.received.find("\x1b[1;"), std::string::npos) << "ANSI colour";
  caller_.HangUp();
  EXPECT_EQ(DoorEnds(), 0);
}

// WWIV stops relaying the moment the door's process ends, without reading
// what is left. This board looks at its line a tenth of a second at a time
// and gives up as soon as the door has ended: the farewell still reaches
// the caller, because the door waits until the board has taken it (door
// time is held, so only the board's reading ends that wait).
TEST_F(Boards, FarewellReachesABoardThatStopsReadingWhenTheDoorEnds) {
  clock_ = kHeldClock;
  const fs::path dropFile = shop_ / "node2" / "door32.sys";
  Write(dropFile, Door32Sys(kBoardSocket));
  StartSocketDoor({"SHOP.CFG", "-D", dropFile.string()});
  const int ended = static_cast<int>(syscall(SYS_pidfd_open, pid_, 0));
  ASSERT_GE(ended, 0);
  ASSERT_TRUE(caller_.WaitFor("to continue:"));
  caller_.Type("x");
  ASSERT_TRUE(caller_.WaitFor("Command or Store Name:"));
  caller_.Type("quit\r");
  for (;;) {
    pollfd wait{ended, POLLIN, 0};
    if (poll(&wait, 1, 100) != 0) break;  // the door has ended: no more relaying
    char buffer[4096];
    const ssize_t n = recv(caller_.fd, buffer, sizeof buffer, MSG_DONTWAIT);
    if (n > 0) caller_.received.append(buffer, static_cast<size_t>(n));
  }
  close(ended);
  EXPECT_NE(caller_.received.find("Come back soon!"), std::string::npos)
      << WithoutAnsi(caller_.received.substr(caller_.seen));
  EXPECT_EQ(DoorEnds(), 0);
}

// With a read-only orders file the order is kept in ORDERS.NOT: the sysop
// learns it from the log (and from standard error where that is his), the
// caller never, also where standard error is his pty.
TEST_F(Boards, AnOrderKeptAsideIsToldToTheSysopNotTheCaller) {
  std::ofstream(shop_ / "SHOP.CFG", std::ios::binary | std::ios::app) << "ORDERS.TXT\r\n";
  Write(shop_ / "ORDERS.TXT", "");
  fs::permissions(shop_ / "ORDERS.TXT", fs::perms::owner_read);
  const std::string kept =
      "Order kept in ORDERS.NOT, not in the orders file ORDERS.TXT: Access denied (DOS error 5): "
      "ORDERS.TXT";
  for (bool pty : {true, false}) {
    SCOPED_TRACE(pty ? "a pty that is standard error too" : "a socket, standard error a file");
    fs::remove(shop_ / "ORDERS.NOT");
    fs::remove(shop_ / "SHOPWICK.LOG");
    if (caller_.fd >= 0) close(caller_.fd);
    caller_ = Caller{};
    if (pty) {
      Write(shop_ / "node2" / "DOOR.SYS", Joined(DoorSys52("COM1:")));
      StartPtyDoor({"SHOP.CFG", "-D", (shop_ / "node2" / "DOOR.SYS").string()});
    } else {
      Write(shop_ / "node2" / "door32.sys", Door32Sys(kBoardSocket));
      StartSocketDoor({"SHOP.CFG", "-D", (shop_ / "node2" / "door32.sys").string()});
    }
    e2e::ShopAWholeOrder(caller_);
    EXPECT_EQ(DoorEnds(), 0);
    e2e::ExpectTheOrderForm(caller_);
    const std::string seen = WithoutAnsi(caller_.received);
    for (const char* sysops : {"ORDERS", "Order kept", "Access denied"})
      EXPECT_EQ(seen.find(sysops), std::string::npos) << sysops << " reached the caller";
    EXPECT_EQ(ReadWhole(shop_ / "ORDERS.NOT").rfind("Order received 12-22-2026 ", 0), 0u);
    const std::string log = ReadWhole(shop_ / "SHOPWICK.LOG");
    for (const std::string& line :
         {std::string("shopwick: Session start: Jane Tester"), "shopwick: " + kept,
          std::string("shopwick: Session end: the caller quit, exit code 0")})
      EXPECT_NE(log.find(line), std::string::npos) << line << "\n" << log;
    if (!pty) {
      EXPECT_EQ(Errors(), kept + "\n");
    }
  }
}

}  // namespace
