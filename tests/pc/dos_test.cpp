// DOS's register services, program end through a hooked 21h, the shell as a
// real child on the sysop's terminal (its handles, its termination seen by
// a hook as nested), and line input.
#include "pc/dos.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "pc/clock.h"
#include "pc/devices.h"
#include "pc/display.h"
#include "pc/idle.h"
#include "pc/interrupts.h"
#include "pc/machine.h"
#include "pc/ports.h"
#include "tests/scratch_root.h"
#include "tests/test_machine.h"

namespace {

namespace fs = std::filesystem;

pc::Registers Call(uint8_t vector, uint16_t ax, uint16_t cx = 0, uint16_t dx = 0, uint16_t ds = 0) {
  pc::Registers r;
  r.ax = ax;
  r.cx = cx;
  r.dx = dx;
  r.ds = ds;
  pc::Int(vector, r);
  return r;
}

TEST(DosServices, AnswersAsDosFiveDoes) {
  testsupport::BootTestMachine();
  EXPECT_EQ(Call(0x21, 0x3000).ax, 0x0005);
  EXPECT_EQ(pc::DosVersion(), 0x0005);
  // The multitasker test: the set-date answer "invalid", so no DESQview.
  EXPECT_EQ(Call(0x21, 0x2B01, 0x4445, 0x5351).al(), 0xFF);
  EXPECT_EQ(Call(0x2F, 0x1000).al(), 0x00);
  const pc::Registers unknown = Call(0x21, 0x6C00);
  EXPECT_TRUE(unknown.carry);
  EXPECT_EQ(unknown.ax, 1);
}

TEST(DosServices, ShareTestFollowsTheSetting) {
  pc::Settings s;
  s.share = true;
  testsupport::BootTestMachine(s);
  EXPECT_EQ(Call(0x2F, 0x1000).al(), 0xFF);
  EXPECT_EQ(Call(0x2F, 0x1100).ax, 0x1100);  // other multiplex numbers: untouched
}

TEST(DosServices, ShareRetryIsAccepted) {
  testsupport::BootTestMachine();
  const pc::Registers r = Call(0x21, 0x440B, /*cx delay*/ 1, /*dx retries*/ 3);
  EXPECT_FALSE(r.carry);
}

TEST(DosServices, SetAndGetVector) {
  testsupport::BootTestMachine();
  pc::Registers r;
  r.ax = 0x251C;
  r.ds = 0x1234;
  r.dx = 0x0056;
  pc::Int(0x21, r);
  EXPECT_EQ(pc::GetVector(0x1C), (pc::FarPointer{0x1234, 0x0056}));
  r = Call(0x21, 0x351C);
  EXPECT_EQ(r.es, 0x1234);
  EXPECT_EQ(r.bx, 0x0056);
}

// --- Program end and exec, seen by a hook as a driver would count them -----------

struct Watch {
  pc::FarPointer previous;
  int nesting = 0;
  std::vector<std::string> events;
};
Watch watch;

void Watcher(pc::Registers& r) {
  switch (r.ah()) {
    case 0x4B:
      watch.events.push_back("exec");
      ++watch.nesting;  // before the child runs, as DOS's 4Bh returns after it
      pc::CallFar(watch.previous, r);
      if (r.carry) --watch.nesting;
      return;
    case 0x4C:
      if (watch.nesting > 0) {
        --watch.nesting;
        watch.events.push_back("child end " + std::to_string(r.al()));
      } else {
        watch.events.push_back("program end " + std::to_string(r.al()));
      }
      break;
  }
  pc::CallFar(watch.previous, r);
}

void HookDos() {
  watch = Watch{};
  watch.previous = pc::GetVector(0x21);
  pc::SetVector(0x21, pc::RegisterEntry(Watcher));
}

TEST(ProgramEnd, ExitPassesTheHookThenEnds) {
  testsupport::BootTestMachine();
  HookDos();
  try {
    pc::Exit(0x107);  // DOS keeps the low byte
    FAIL();
  } catch (const pc::ProgramEnd& end) {
    EXPECT_EQ(end.code, 7);
  }
  EXPECT_EQ(watch.events, (std::vector<std::string>{"program end 7"}));
  EXPECT_TRUE(pc::ProgramHasEnded());
}

TEST(ProgramEnd, Int20hAndFunction00hEndWithCodeZero) {
  for (uint8_t vector : std::initializer_list<uint8_t>{0x20, 0x21}) {
    testsupport::BootTestMachine();
    try {
      Call(vector, 0x0000);
      FAIL();
    } catch (const pc::ProgramEnd& end) {
      EXPECT_EQ(end.code, 0);
    }
  }
}

TEST(Exec, WithoutASysopTerminalFailsAndNoChildEnds) {
  testsupport::BootTestMachine();
  HookDos();
  EXPECT_EQ(pc::DosExecShell(), pc::kDosFileNotFound);
  EXPECT_EQ(watch.events, (std::vector<std::string>{"exec"}));
  EXPECT_EQ(watch.nesting, 0);
}

// What the program said must reach the lines before the child takes over:
// the exec runs the idle work first.
TEST(Exec, PendingIdleWorkIsDoneBeforeTheChildRuns) {
  testsupport::BootTestMachine();
  static int runs;
  runs = 0;
  pc::AddIdleHook([](void*) { ++runs; }, nullptr);
  pc::DosExecShell();
  EXPECT_EQ(runs, 1);
}

// A pty stands in for the sysop's terminal; a socket for the caller's line.
class ExecOnTerminal : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = testsupport::MakeScratchDirectory("dos_exec");
    ASSERT_FALSE(dir_.empty());
    master_ = posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master_, 0);
    ASSERT_EQ(grantpt(master_), 0);
    ASSERT_EQ(unlockpt(master_), 0);
    slave_ = ptsname(master_);
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, line_), 0);
    drain_ = std::thread([this] {
      char buffer[4096];
      while (!stop_) {
        pollfd p{master_, POLLIN, 0};
        if (poll(&p, 1, 20) <= 0) continue;
        const ssize_t n = read(master_, buffer, sizeof buffer);
        if (n <= 0) break;
        std::lock_guard<std::mutex> lock(shownLock_);
        shown_.append(buffer, size_t(n));
        shownMore_.notify_all();
      }
    });
  }
  void TearDown() override {
    pc::DisplayShutdown("");  // the terminal given back and closed
    testsupport::BootTestMachine();
    stop_ = true;
    drain_.join();
    close(master_);
    close(line_[0]);
    close(line_[1]);
    fs::remove_all(dir_);
  }
  void Boot(const std::string& shell, const std::string& com1 = "") {
    pc::Settings s;
    s.display = slave_;
    s.shell = shell;
    s.com[0] = com1;
    pc::Boot(s);
    pc::SetManualClock(12 * 3600);
    HookDos();
  }
  std::string Script(const std::string& body) {
    const std::string path = dir_ + "/shell";
    std::ofstream(path) << "#!/bin/sh\n" << body;
    fs::permissions(path, fs::perms::owner_all);
    return path;
  }
  // What the terminal has been sent, once `last` is among it: a pty hands
  // the master what the shell wrote a little after the shell has ended.
  std::string ShownUpTo(const std::string& last) {
    std::unique_lock<std::mutex> lock(shownLock_);
    shownMore_.wait_for(lock, std::chrono::seconds(10),
                        [&] { return shown_.find(last) != std::string::npos; });
    return shown_;
  }

  std::string dir_, slave_;
  int master_ = -1;
  int line_[2] = {-1, -1};
  std::atomic<bool> stop_{false};
  std::mutex shownLock_;
  std::condition_variable shownMore_;
  std::string shown_;
  std::thread drain_;
};

TEST_F(ExecOnTerminal, TheShellRunsOnTheTerminalAndItsEndIsSeenAsAChilds) {
  // ls runs as the shell's child and lists the shell's descriptors as the
  // shell got them; both write to the terminal, where the test reads them.
  Boot(Script("ls -l /proc/$$/fd\ntty\nexit 7\n"));
  if (!pc::DisplayPresent()) GTEST_SKIP() << "the pty could not be opened as the display";
  EXPECT_EQ(pc::DosExecShell(), 0);
  EXPECT_EQ(watch.events, (std::vector<std::string>{"exec", "child end 7"}));
  EXPECT_EQ(watch.nesting, 0);
  EXPECT_EQ(Call(0x21, 0x4D00).al(), 7);
  EXPECT_FALSE(pc::ProgramHasEnded());

  const std::string shown = ShownUpTo(slave_ + "\r\n");
  EXPECT_NE(shown.find(slave_ + "\r\n"), std::string::npos);  // tty's answer
  std::istringstream fds(shown);
  std::string entry;
  int standard = 0;
  while (std::getline(fds, entry)) {
    const size_t arrow = entry.find(" -> ");
    if (arrow == std::string::npos) continue;  // the "total" line
    std::string target = entry.substr(arrow + 4);
    if (!target.empty() && target.back() == '\r') target.pop_back();
    const std::string number =
        entry.substr(entry.rfind(' ', arrow - 1) + 1, arrow - entry.rfind(' ', arrow - 1) - 1);
    if (number == "0" || number == "1" || number == "2") {
      EXPECT_EQ(target, slave_) << "fd " << number;
      ++standard;
    } else {
      // Only the shell's own reading of its script; never the line or
      // this program's descriptors.
      EXPECT_EQ(target, dir_ + "/shell") << "fd " << number;
    }
  }
  EXPECT_EQ(standard, 3);
  // The program goes on, and ends once, as itself.
  try {
    pc::Exit(0);
  } catch (const pc::ProgramEnd&) {
  }
  EXPECT_EQ(watch.events.back(), "program end 0");
}

// The caller types while the shell has the machine: afterwards the bytes
// reach the UART as bytes that came while no program code ran, so a
// program that leaves the port alone (the door suspends it for the shell)
// finds only the last of them, with the overrun bit set.
TEST_F(ExecOnTerminal, KeysTypedDuringTheShellOverrunAReceiveBufferLeftUnread) {
  Boot(Script("printf READY\nread answer\n"), "fd:" + std::to_string(line_[0]));
  if (!pc::DisplayPresent()) GTEST_SKIP() << "the pty could not be opened as the display";
  std::thread caller([this] {
    ShownUpTo("READY");
    // In the program's socket before the shell is let go.
    EXPECT_EQ(send(line_[1], "xyz", 3, MSG_NOSIGNAL), 3);
    EXPECT_EQ(write(master_, "\n", 1), 1);
  });
  EXPECT_EQ(pc::DosExecShell(), 0);
  caller.join();
  for (int i = 0; i < 3; ++i) pc::Idle();  // the program's next waits
  EXPECT_EQ(pc::inp(0x3FD) & 0x03, 0x03) << "data ready, overrun";
  EXPECT_EQ(pc::inp(0x3F8), 'z');
  EXPECT_EQ(pc::inp(0x3FD) & 0x01, 0x00) << "nothing more waits";
}

TEST_F(ExecOnTerminal, AShellThatCannotBeStartedFails) {
  Boot(dir_ + "/missing");
  if (!pc::DisplayPresent()) GTEST_SKIP() << "the pty could not be opened as the display";
  EXPECT_EQ(pc::DosExecShell(), pc::kDosFileNotFound);
  EXPECT_EQ(watch.events, (std::vector<std::string>{"exec"}));
  EXPECT_EQ(watch.nesting, 0);
}

// --- Line input -----------------------------------------------------------------

struct LineCase {
  const char* name;
  const char* keys;
  int maxLength;
  const char* line;
  const char* screen;  // row 1 after it
};

class LineInput : public ::testing::TestWithParam<LineCase> {};

TEST_P(LineInput, EditsAndEchoes) {
  const LineCase& c = GetParam();
  pc::Settings s;
  s.keys = c.keys;
  testsupport::BootTestMachine(s);
  EXPECT_EQ(pc::DosLineInput(c.maxLength), c.line);
  std::string row = pc::ScreenRowText(0);
  row.erase(row.find_last_not_of(' ') + 1);
  EXPECT_EQ(row, c.screen);
}

const LineCase kLines[] = {
    {"Typed", "john smith{ENTER}", 79, "john smith", "john smith"},
    {"Backspace", "ab{BS}c{ENTER}", 79, "ac", "ac"},
    {"BackspaceAtTheStart", "{BS}{BS}x{ENTER}", 79, "x", "x"},
    {"LongerThanTheMaximum", "abcdef{ENTER}", 3, "abc", "abc"},
    {"ExtendedKeysIgnored", "{F1}a{ALT-X}{UP}b{ENTER}", 79, "ab", "ab"},
    {"EmptyLine", "{ENTER}more", 79, "", ""},
    {"NoKeysAtAll", "", 79, "", ""},             // no terminal, no keys: at once
    {"KeysRunOut", "half", 79, "half", "half"},  // the keys run out before Enter
    {"AfterAWait", "a{WAIT}b{ENTER}", 79, "ab", "ab"},
};
INSTANTIATE_TEST_SUITE_P(Dos, LineInput, ::testing::ValuesIn(kLines),
                         [](const auto& test) { return std::string(test.param.name); });

}  // namespace
