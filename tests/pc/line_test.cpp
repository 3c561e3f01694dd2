// The caller's lines: PC_COMn values, output collected and written at idle,
// a slow caller holding the transmitter, the carrier following the line,
// telnet and UTF-8 on the wire, the board's hang-up signal, and the tcp and
// tty kinds. The UART is driven through its ports; the test is the caller
// at the far end of a socket pair, a TCP connection or a pty.
#include "pc/line.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include <string>
#include <thread>

#include "pc/bits.h"
#include "pc/clock.h"
#include "pc/com_wiring.h"
#include "pc/dos.h"
#include "pc/idle.h"
#include "pc/machine.h"
#include "pc/memory.h"
#include "pc/ports.h"
#include "pc/uart.h"
#include "tests/remote_caller.h"
#include "tests/test_machine.h"

namespace {

constexpr uint16_t kData = 0x3F8, kIer = 0x3F9, kIir = 0x3FA, kLsr = 0x3FD, kMsr = 0x3FE;

// Runs the machine's idle work without waiting.
void Pump() {
  pc::NoteActivity();
  pc::Idle();
}

bool ThrEmpty() {
  return pc::inp(kLsr) & 0x20;
}

void Send(const std::string& bytes) {
  for (char c : bytes) {
    ASSERT_TRUE(ThrEmpty());
    pc::outp(kData, static_cast<uint8_t>(c));
  }
}

std::string Received() {
  std::string bytes;
  while (pc::inp(kLsr) & 0x01) bytes.push_back(static_cast<char>(pc::inp(kData)));
  return bytes;
}

class Line : public ::testing::Test {
 protected:
  void TearDown() override {
    testsupport::BootTestMachine();  // no lines: unwired, signals back to their defaults
    if (peer_ >= 0) close(peer_);
    if (door_ >= 0) close(door_);
  }
  // COM1 on one end of a socket pair; the test holds the other.
  void Wire(const std::string& modifiers = "", const pc::HostTime* hostTime = nullptr) {
    int fds[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
    door_ = fds[0];
    peer_ = fds[1];
    pc::Settings settings;
    settings.com[0] = "fd:" + std::to_string(door_) + modifiers;
    settings.hostTime = hostTime;
    testsupport::BootTestMachine(settings);
  }
  std::string PeerReads() {
    Pump();
    std::string bytes;
    char buffer[65536];
    ssize_t n;
    while ((n = recv(peer_, buffer, sizeof buffer, MSG_DONTWAIT)) > 0)
      bytes.append(buffer, static_cast<size_t>(n));
    return bytes;
  }
  void PeerWrites(const std::string& bytes) {
    ASSERT_EQ(send(peer_, bytes.data(), bytes.size(), 0), static_cast<ssize_t>(bytes.size()));
    Pump();
  }
  // Writes through THR until the transmitter stays busy; gives the count.
  size_t FillUntilHeld() {
    size_t count = 0;
    for (; count < (64u << 20) && ThrEmpty(); ++count) pc::outp(kData, Pattern(count));
    return count;
  }
  static uint8_t Pattern(size_t i) { return static_cast<uint8_t>(i % 251); }

  int door_ = -1, peer_ = -1;
};

TEST_F(Line, BytesFlowBothWays) {
  Wire();
  Send("hello");
  EXPECT_EQ(PeerReads(), "hello");
  PeerWrites("abc");
  EXPECT_EQ(Received(), "abc");
}

TEST_F(Line, OutputIsCollectedUntilIdleOrAFewKiB) {
  Wire();
  Send(std::string(100, 'a'));
  char buffer[8192];
  EXPECT_LT(recv(peer_, buffer, sizeof buffer, MSG_DONTWAIT), 0) << "nothing before idle";
  EXPECT_EQ(PeerReads(), std::string(100, 'a'));
  Send(std::string(5000, 'b'));
  EXPECT_GE(recv(peer_, buffer, sizeof buffer, MSG_DONTWAIT), 4096) << "a few KiB go at once";
}

TEST_F(Line, SlowCallerHoldsTheTransmitterAndLosesNothing) {
  Wire();
  size_t held = FillUntilHeld();
  EXPECT_LT(held, 16u << 20) << "what waits for the caller stays bounded";
  std::string got;
  size_t sent = held;
  while (got.size() < held + 1000) {
    got += PeerReads();
    while (sent < held + 1000 && ThrEmpty()) pc::outp(kData, Pattern(sent++));
  }
  ASSERT_EQ(got.size(), held + 1000);
  for (size_t i = 0; i < got.size(); ++i) ASSERT_EQ(static_cast<uint8_t>(got[i]), Pattern(i)) << i;
}

TEST_F(Line, HangUpDropsDcdWithItsDeltaAndInterrupt) {
  Wire();
  pc::outp(kIer, 0x08);
  EXPECT_EQ(pc::inp(kMsr) & 0x80, 0x80);
  close(peer_);
  peer_ = -1;
  Pump();
  EXPECT_EQ(pc::inp(kIir), 0x00) << "modem status interrupt";
  EXPECT_EQ(pc::inp(kMsr) & 0x88, 0x08) << "DCD low, its delta set";
  // The transmitter goes on shifting bytes out into nothing.
  for (int i = 0; i < 100000; ++i) pc::outp(kData, 'x');
  EXPECT_TRUE(ThrEmpty());
}

// No idle in between: the status read after the write that met the closed
// line already shows the carrier gone.
TEST_F(Line, HangUpFoundByAWriteShowsAtTheNextStatusRead) {
  Wire();
  EXPECT_EQ(pc::inp(kMsr) & 0x80, 0x80);
  close(peer_);
  peer_ = -1;
  for (size_t i = 0; i < pc::kLineFlushAt; ++i) pc::outp(kData, 'x');
  EXPECT_EQ(pc::inp(kMsr) & 0x88, 0x08);
}

TEST_F(Line, CallerWhoTakesNothingFor300SecondsHasHungUp) {
  Wire();
  FillUntilHeld();
  pc::AdvanceClock(299);
  Pump();
  EXPECT_EQ(pc::inp(kMsr) & 0x80, 0x80);
  EXPECT_FALSE(ThrEmpty());
  pc::AdvanceClock(2);
  Pump();
  EXPECT_EQ(pc::inp(kMsr) & 0x80, 0x00);
  EXPECT_TRUE(ThrEmpty());
}

// A program waiting quietly for an hour still sees the hang-up at 300 s.
TEST_F(Line, ACallerWhoTakesNothingEndsAQuietWaitAt300Seconds) {
  Wire();
  FillUntilHeld();
  constexpr uint64_t kSecond = 1000000000;
  Pump();  // the changes taken in: the waits below sleep
  const uint64_t start = pc::ClockNanos();
  pc::QuietUntil(start + 3600 * kSecond);
  for (int wait = 0; wait < 20 && (pc::inp(kMsr) & 0x80); ++wait) pc::IdleQuiet();
  EXPECT_EQ(pc::inp(kMsr) & 0x80, 0x00);
  EXPECT_LE(pc::ClockNanos() - start, pc::kLineStallNanos + kSecond);
}

// At program end the last output waits for a caller who takes it; one who
// takes nothing is given up after ten seconds of machine time, which the
// manual clock runs through at once.
TEST_F(Line, AtTheEndACallerWhoTakesNothingIsGivenUpAfterTenSeconds) {
  Wire();
  FillUntilHeld();
  const uint64_t start = pc::ClockNanos();
  pc::ShutdownComPorts();
  const uint64_t waited = pc::ClockNanos() - start;
  EXPECT_GE(waited, pc::kLineCloseGiveUpNanos);
  EXPECT_LT(waited, pc::kLineCloseGiveUpNanos + 500'000'000);
}

TEST_F(Line, Utf8TerminalGetsGlyphsAndSendsThemBack) {
  Wire(",utf8");
  Send("\xC9\xCD\xBB\x1B[0m\r\n");
  EXPECT_EQ(PeerReads(), "\u2554\u2550\u2557\x1B[0m\r\n");
  PeerWrites("\xC3");  // é split across two reads
  EXPECT_EQ(Received(), "");
  PeerWrites("\xA9x\xA9");  // then a stray continuation byte
  EXPECT_EQ(Received(), "\x82x?");
}

TEST_F(Line, TelnetNegotiatesAndKeepsCommandsOutOfTheData) {
  Wire(",telnet");
  EXPECT_EQ(PeerReads(), "\xFF\xFB\x01\xFF\xFB\x03\xFF\xFD\x03");
  PeerWrites("\xFF\xFD\x01\xFF\xFB\x1Fok\r");
  PeerWrites(std::string("\0z", 2));
  EXPECT_EQ(Received(), "ok\rz");
  EXPECT_EQ(PeerReads(), "\xFF\xFE\x1F") << "NAWS refused, ECHO already agreed";
  Send("\xFF");
  EXPECT_EQ(PeerReads(), "\xFF\xFF");
}

TEST_F(Line, BoardHangUpSignalBecomesALostCarrier) {
  for (int signal : {SIGHUP, SIGTERM}) {
    Wire();
    EXPECT_EQ(pc::inp(kMsr) & 0x80, 0x80);
    raise(signal);
    EXPECT_EQ(pc::inp(kMsr) & 0x88, 0x08) << signal;
    close(peer_);
    close(door_);
    peer_ = door_ = -1;
  }
}

TEST_F(Line, CallerKeyWakesAnIdleMachine) {
  Wire();
  Pump();
  int blocks = testsupport::machineProbe.idleBlocks;
  ASSERT_EQ(send(peer_, "k", 1, 0), 1);
  pc::Idle();  // nothing changed since the last: it waits, and the key ends the wait
  EXPECT_EQ(testsupport::machineProbe.idleBlocks, blocks + 1);
  EXPECT_EQ(Received(), "k");
}

TEST_F(Line, InheritedDescriptorBecomesCloseOnExec) {
  Wire();
  EXPECT_TRUE(fcntl(door_, F_GETFD) & FD_CLOEXEC);
}

TEST_F(Line, BiosKnowsOnlyUartsAtTheirStandardAddress) {
  int fds[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
  door_ = fds[0];
  peer_ = fds[1];
  pc::Settings settings;
  settings.com[0] = "fd:" + std::to_string(door_);
  settings.com[1] = "fd:" + std::to_string(door_) + ",addr=2E8,irq=3";
  settings.com[3] = "nonsense";
  testsupport::BootTestMachine(settings);
  EXPECT_EQ(pc::PeekWord(0x40, 0), 0x3F8);
  EXPECT_EQ(pc::PeekWord(0x40, 2), 0) << "COM2's UART was moved";
  EXPECT_EQ(pc::PeekWord(0x40, 6), 0);
  EXPECT_EQ(pc::inp(0x2FD), 0xFF) << "nothing at COM2's place";
  EXPECT_NE(pc::inp(0x2ED), 0xFF) << "the moved UART";
}

TEST_F(Line, TcpConnectsAndTcpListenWaitsForTheFirstCaller) {
  // A server the door connects to, listening before the door starts.
  sockaddr_in address;
  int probe = testsupport::LoopbackSocket(address, true);
  ASSERT_GE(probe, 0);
  pc::Settings settings;
  settings.com[0] = "tcp:127.0.0.1:" + std::to_string(ntohs(address.sin_port));
  testsupport::BootTestMachine(settings);
  peer_ = accept(probe, nullptr, nullptr);
  ASSERT_GE(peer_, 0);
  close(probe);
  Send("out");
  EXPECT_EQ(PeerReads(), "out") << "no telnet unless asked";
  close(peer_);
  peer_ = -1;

  // A listener on a port the kernel picks (port 0): the caller finds it
  // among this process's descriptors once it listens, and connects.
  std::thread caller([&] {
    for (;;) {
      for (int fd = 3; fd < 1024; ++fd) {
        int listening = 0;
        socklen_t length = sizeof listening;
        sockaddr_in where{};
        socklen_t size = sizeof where;
        if (getsockopt(fd, SOL_SOCKET, SO_ACCEPTCONN, &listening, &length) != 0 || !listening ||
            getsockname(fd, reinterpret_cast<sockaddr*>(&where), &size) != 0 ||
            where.sin_family != AF_INET)
          continue;
        peer_ = testsupport::ConnectTo(where);
        return;
      }
      sched_yield();
    }
  });
  settings.com[0] = "tcp-listen:127.0.0.1:0";
  testsupport::BootTestMachine(settings);
  caller.join();
  ASSERT_GE(peer_, 0);
  EXPECT_EQ(PeerReads(), "\xFF\xFB\x01\xFF\xFB\x03\xFF\xFD\x03") << "telnet by default";
  close(peer_);
  peer_ = -1;

  // A listening socket handed over (fd:N): its first caller, who may have
  // connected before the door looked.
  const int listener = testsupport::LoopbackSocket(address, true);
  ASSERT_GE(listener, 0);
  peer_ = testsupport::ConnectTo(address);
  ASSERT_GE(peer_, 0);
  settings.com[0] = "fd:" + std::to_string(listener);
  testsupport::BootTestMachine(settings);
  Send("in");
  EXPECT_EQ(PeerReads(), "in");
  PeerWrites("up");
  EXPECT_EQ(Received(), "up");
  close(listener);
}

TEST_F(Line, TtyTakesTheProgrammedSettingsAndFollowsTheOtherEnd) {
  int master = posix_openpt(O_RDWR | O_NOCTTY);
  ASSERT_GE(master, 0);
  ASSERT_EQ(grantpt(master), 0);
  ASSERT_EQ(unlockpt(master), 0);
  std::string path = ptsname(master);
  pc::Settings settings;
  settings.com[0] = "tty:" + path;
  testsupport::BootTestMachine(settings);

  pc::outp(0x3FB, 0x80);
  pc::outp(0x3F8, 48);  // 2400 bit/s
  pc::outp(0x3F9, 0);
  pc::outp(0x3FB, 0x1A);  // 7 data bits, even parity, 1 stop bit
  int slave = open(path.c_str(), O_RDWR | O_NOCTTY);
  struct termios t {};
  ASSERT_EQ(tcgetattr(slave, &t), 0);
  close(slave);
  EXPECT_EQ(cfgetospeed(&t), static_cast<speed_t>(B2400));  // a pty keeps 8 bits, no parity
  EXPECT_EQ(t.c_lflag & (ICANON | ECHO), 0u) << "raw";

  Send("tty");
  Pump();
  char buffer[16] = {};
  EXPECT_EQ(read(master, buffer, sizeof buffer), 3);
  EXPECT_EQ(std::string(buffer, 3), "tty");
  ASSERT_EQ(write(master, "k", 1), 1);
  Pump();
  EXPECT_EQ(Received(), "k");
  close(master);
  Pump();
  EXPECT_EQ(pc::inp(kMsr) & 0x80, 0x00) << "the other end went away";
}

TEST(TtySettings, DivisorAndLineControlBecomeTheDevicesSettings) {
  struct Case {
    uint16_t divisor;
    uint8_t lcr;
    speed_t speed;
    tcflag_t flags;
  };
  const Case cases[] = {
      {48, 0x1A, B2400, CS7 | PARENB},                    // 7 data bits, even parity
      {1, 0x03, B115200, CS8},                            // 8N1
      {3, 0x07, B38400, CS8 | CSTOPB},                    // two stop bits
      {12, 0x0B, B9600, CS8 | PARENB | PARODD},           // odd
      {12, 0x2B, B9600, CS8 | PARENB | PARODD | CMSPAR},  // mark
      {12, 0x3A, B9600, CS7 | PARENB | CMSPAR},           // space
      {8, 0x00, B0, CS5},   // 14400 has no speed code: set as a number, speed untouched
      {57, 0x03, B0, CS8},  // nor 2021, the rate of a 2000 bit/s caller's divisor
      {2304, 0x01, B50, CS6},
  };
  for (const Case& c : cases) {
    struct termios t {};
    t.c_cflag = CS8 | PARENB | PARODD | CSTOPB | CMSPAR | CREAD;
    EXPECT_EQ(pc::TtyTermiosFor(t, c.divisor, c.lcr), c.speed != B0) << c.divisor;
    EXPECT_EQ(cfgetospeed(&t), c.speed) << c.divisor;
    EXPECT_EQ(t.c_cflag & (CSIZE | PARENB | PARODD | CSTOPB | CMSPAR), c.flags) << int(c.lcr);
    EXPECT_TRUE(t.c_cflag & CREAD) << "other settings stay";
  }
}

TEST(LineWiring, ValuesTakenApart) {
  struct Case {
    const char* value;
    int com;
    pc::LineKind kind;
    const char* target;
    bool telnet, utf8, paced;
    uint16_t base;
    int irq;
  };
  const Case cases[] = {
      {"stdio", 0, pc::LineKind::Stdio, "", false, false, false, 0x3F8, 4},
      {"fd:5,telnet,utf8", 1, pc::LineKind::Fd, "5", true, true, false, 0x2F8, 3},
      {"tcp:bbs.example:23,baud", 2, pc::LineKind::Tcp, "bbs.example:23", false, false, true, 0x3E8,
       4},
      {"tcp-listen:127.0.0.1:2323", 3, pc::LineKind::TcpListen, "127.0.0.1:2323", true, false,
       false, 0x2E8, 3},
      {"tcp-listen:[::1]:2323,notelnet", 0, pc::LineKind::TcpListen, "[::1]:2323", false, false,
       false, 0x3F8, 4},
      {"tty:/dev/ttyS0,addr=2E8,irq=5", 0, pc::LineKind::Tty, "/dev/ttyS0", false, false, false,
       0x2E8, 5},
      {"tty:/dev/ttyS1,addr=0x3e8,irq=15", 1, pc::LineKind::Tty, "/dev/ttyS1", false, false, false,
       0x3E8, 15},
  };
  for (const Case& c : cases) {
    pc::LineWiring wiring;
    std::string error;
    ASSERT_TRUE(pc::ParseLineWiring(c.value, c.com, wiring, error)) << c.value << ": " << error;
    EXPECT_EQ(wiring.kind, c.kind) << c.value;
    EXPECT_EQ(wiring.target, c.target) << c.value;
    EXPECT_EQ(wiring.telnet, c.telnet) << c.value;
    EXPECT_EQ(wiring.utf8, c.utf8) << c.value;
    EXPECT_EQ(wiring.paced, c.paced) << c.value;
    EXPECT_EQ(wiring.base, c.base) << c.value;
    EXPECT_EQ(wiring.irq, c.irq) << c.value;
  }
  for (const char* bad : {"", "serial", "fd:", "tty:", "stdio,loud", "stdio,irq=16", "stdio,irq=",
                          "stdio,addr=XYZ", "stdio,addr=12345", "fd:abc", "fd:-1", "fd:99999"}) {
    pc::LineWiring wiring;
    std::string error;
    EXPECT_FALSE(pc::ParseLineWiring(bad, 0, wiring, error)) << bad;
    EXPECT_FALSE(error.empty()) << bad;
  }
}

}  // namespace

// A loop that never looks at the carrier (here: reading a register for
// ever) still ends after the board's signal, through DOS, so the program's
// end hooks run. The grace is the host's time: a machine clock that stands
// still (the test machine's) does not put the end off.
TEST_F(Line, BoardSignalEndsABusyLoop) {
  for (int signal : {SIGTERM, SIGHUP}) {
    Wire("", &testsupport::kHostTimeTheTestMoves);
    raise(signal);
    const uint64_t start = testsupport::hostNanos;
    int code = -1;
    try {
      for (;;) {
        pc::inp(kIir);
        testsupport::hostNanos += 10'000'000;  // the loop keeps to itself for 10 ms
      }
    } catch (const pc::ProgramEnd& end) {
      code = end.code;
    }
    EXPECT_EQ(code, 1) << signal;
    EXPECT_EQ(testsupport::hostNanos - start, 2'000'000'000u)
        << "the program had two seconds to end, and no more";
    EXPECT_TRUE(pc::ProgramHasEnded());
    EXPECT_TRUE(pc::EndedAfterHangUp());
    close(peer_);
    close(door_);
    peer_ = door_ = -1;
  }
}

// A device's interrupt handled as a wait ends (here the modem status
// interrupt of the board's hang-up, which a driver keeps the carrier from)
// is a change: the next wait only looks, so the program sees the lost
// carrier before the machine sleeps through ticks.
namespace {
int modemInterrupts = 0;
bool raiseAtWaitEntry = false;
}  // namespace

TEST_F(Line, AnInterruptHandledAsAWaitEndsGivesTheProgramItsLook) {
  Wire();
  modemInterrupts = 0;
  pc::SetVector(0x0C, pc::RegisterEntry([](pc::Registers&) {
                  ++modemInterrupts;
                  pc::inp(kMsr);
                  pc::outp(0x20, 0x20);  // end of interrupt
                }));
  pc::outp(kIer, 0x08);                                  // modem status changes
  pc::outp(0x3FC, 0x08);                                 // OUT2: the UART's IRQ reaches the PIC
  pc::outp(0x21, pc::WithoutBits(pc::inp(0x21), 0x10));  // IRQ 4 unmasked
  pc::inp(kMsr);
  Pump();
  raiseAtWaitEntry = true;
  testsupport::machineProbe.onWaitEntry = [] {
    if (raiseAtWaitEntry) raise(SIGHUP);
    raiseAtWaitEntry = false;
  };
  pc::Idle();  // the signal ends this wait
  pc::Idle();  // the line drops its carrier; the handler runs as the look ends
  testsupport::machineProbe.onWaitEntry = nullptr;
  ASSERT_EQ(modemInterrupts, 1);
  const int blocks = testsupport::machineProbe.idleBlocks;
  pc::NotePollWithNothing();
  EXPECT_EQ(testsupport::machineProbe.idleBlocks, blocks)
      << "the handler's change is looked at first";
}

// The board's signal landing after the machine's last look, just as it is
// about to wait, ends the wait at once: the clock is stepped with no step
// to run on to, so a wait that slept through the signal would last to its
// end (a second, the longest block).
namespace {
int signalAtWaitEntry = 0;
}  // namespace

TEST_F(Line, BoardSignalJustBeforeTheIdleWaitEndsIt) {
  for (int signal : {SIGTERM, SIGHUP}) {
    SCOPED_TRACE(signal);
    int fds[2], steps[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
    ASSERT_EQ(pipe(steps), 0);
    door_ = fds[0];
    peer_ = fds[1];
    pc::Settings settings;
    settings.com[0] = "fd:" + std::to_string(door_);
    settings.clock = "12:00:00@fd:" + std::to_string(steps[0]);
    testsupport::BootTestMachine(settings);
    Pump();
    const uint64_t clockBefore = pc::ClockNanos();
    const int waitsToTheirEnd = testsupport::machineProbe.waitsRanToTheirEnd;
    signalAtWaitEntry = signal;
    testsupport::machineProbe.onWaitEntry = [] {
      if (signalAtWaitEntry) raise(signalAtWaitEntry);
      signalAtWaitEntry = 0;
    };
    pc::Idle();  // nothing changed since the pump: it waits
    testsupport::machineProbe.onWaitEntry = nullptr;
    EXPECT_EQ(testsupport::machineProbe.waitsRanToTheirEnd, waitsToTheirEnd)
        << "the wait slept through the signal";
    EXPECT_EQ(pc::ClockNanos(), clockBefore) << "no step came: the clock stood still";
    EXPECT_EQ(pc::inp(kMsr) & 0x88, 0x08) << "the carrier is lost";
    testsupport::BootTestMachine();
    for (int fd : {steps[0], steps[1], peer_, door_}) close(fd);
    peer_ = door_ = -1;
  }
}
