// The sysop's detached command: its input, its output in the log (a line
// per line, cut at the number asked for), its failures, its time limit,
// and a start like the sysop's shell's in a session of its own. The tests
// wait for the watcher's last line with a generous deadline; none depends
// on how fast the machine is.
#include "pc/detached_command.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "pc/machine.h"
#include "pc/sysop_log.h"
#include "tests/test_machine.h"
#include "tests/test_support.h"

namespace {

using testsupport::SysopLogEvents;

class DetachedCommand : public ::testing::Test {
 protected:
  void SetUp() override { testsupport::BootTestMachine(); }

  void Start(const std::string& command, const std::string& input = "", double limit = 60,
             int lines = 20) {
    pc::DetachedCommand detached;
    detached.command = command;
    detached.input = input;
    detached.label = "Order command";
    detached.limitSeconds = limit;
    detached.outputLines = lines;
    std::string error;
    ASSERT_TRUE(pc::StartDetachedCommand(detached, error)) << error;
  }
  // The log's events once one of them is `last` (empty after a minute).
  static std::vector<std::string> EventsUpTo(const std::string& last) {
    for (int i = 0; i < 6000; ++i) {
      std::vector<std::string> events = SysopLogEvents();
      for (const std::string& event : events)
        if (event == last) return events;
      timespec pause{0, 10'000'000};
      nanosleep(&pause, nullptr);
    }
    ADD_FAILURE() << "no \"" << last << "\" in the log";
    return {};
  }
  static bool ProcessGone(pid_t pid) {
    if (kill(pid, 0) != 0) return errno == ESRCH;
    // An ended process its new parent has not collected yet.
    std::string stat = testsupport::ReadFile("/proc/" + std::to_string(pid) + "/stat");
    const size_t close = stat.rfind(')');
    return close != std::string::npos && close + 2 < stat.size() && stat[close + 2] == 'Z';
  }

  testsupport::ScratchDirectory scratch_{"detached"};
};

TEST_F(DetachedCommand, TheInputGoesInAndEachLineOfOutputToTheLog) {
  Start("cat; printf 'last line without an end'", "Order received\r\n\r\n  two\r\n");
  EXPECT_EQ(EventsUpTo("Order command: last line without an end"),
            (std::vector<std::string>{"Order command: Order received",
                                      "Order command: ", "Order command:   two",
                                      "Order command: last line without an end"}));
}

TEST_F(DetachedCommand, OutputIsCutAtTheLinesAskedFor) {
  Start("seq 1 30", "", 60, 20);
  std::vector<std::string> events = EventsUpTo("Order command: 10 more lines of output not logged");
  ASSERT_EQ(events.size(), 21u);
  EXPECT_EQ(events[0], "Order command: 1");
  EXPECT_EQ(events[19], "Order command: 20");
}

TEST_F(DetachedCommand, AFailureIsLoggedWithWhatTheCommandSaid) {
  const struct Case {
    const char* command;
    std::vector<std::string> logged;
  } cases[] = {
      {"echo mail is down >&2; exit 3",
       {"Order command: mail is down", "Order command failed: exit status 3"}},
      {"kill -9 $$", {"Order command failed: ended by signal 9 (Killed)"}},
      {"no-such-mailer-here",
       {"Order command: sh: 1: no-such-mailer-here: not found",
        "Order command failed: exit status 127: not found"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    std::filesystem::remove(pc::kSysopLogName);
    Start(c.command, "an order\r\n");
    EXPECT_EQ(EventsUpTo(c.logged.back()), c.logged);
  }
}

// The limit ends the command's whole process group, children included;
// the program that started it never waited. (A machine too slow to start
// the child within the limit tries again with twice the limit.)
TEST_F(DetachedCommand, ACommandPastItsLimitIsEnded) {
  std::vector<std::string> events;
  for (double limit = 0.2; limit < 100 && !std::filesystem::exists("SLEEPER"); limit *= 2) {
    std::filesystem::remove(pc::kSysopLogName);
    Start("sleep 1000 & echo $! > SLEEPER.NEW && mv SLEEPER.NEW SLEEPER; wait", "", limit);
    std::ostringstream ended;
    ended << "Order command ran past " << limit << " seconds and was ended";
    events = EventsUpTo(ended.str());
  }
  EXPECT_EQ(events.size(), 1u);
  const pid_t sleeper = std::stoi(testsupport::ReadFile("SLEEPER"));
  bool gone = false;
  for (int i = 0; i < 6000 && !gone; ++i) {
    gone = ProcessGone(sleeper);
    if (!gone) usleep(10000);
  }
  EXPECT_TRUE(gone) << "the command's child was left running";
}

// Nothing of the program's reaches the command: only its own three
// handles, no signal ignored or blocked, a session and process group of
// its own. Looked at in the command once it has settled (a shell that
// execs a sleep keeps what it was given), then ended by the test.
TEST_F(DetachedCommand, StartedAsTheSysopsShellIsInASessionOfItsOwn) {
  const int inherited = open("/dev/null", O_RDONLY);  // not close-on-exec
  ASSERT_GE(inherited, 3);
  struct sigaction ignore {
  }, saved{};
  ignore.sa_handler = SIG_IGN;
  sigaction(SIGUSR1, &ignore, &saved);
  sigset_t block, savedMask;
  sigemptyset(&block);
  sigaddset(&block, SIGUSR2);
  sigprocmask(SIG_BLOCK, &block, &savedMask);
  Start("echo $$; exec sleep 1000");
  sigprocmask(SIG_SETMASK, &savedMask, nullptr);
  sigaction(SIGUSR1, &saved, nullptr);
  close(inherited);

  std::string pid;
  for (int i = 0; i < 6000 && pid.empty(); ++i) {
    std::vector<std::string> events = SysopLogEvents();
    if (!events.empty()) pid = events[0].substr(std::string("Order command: ").size());
    if (pid.empty()) usleep(10000);
  }
  ASSERT_FALSE(pid.empty());
  const std::string proc = "/proc/" + pid;
  for (int i = 0; i < 6000 && testsupport::ReadFile(proc + "/comm") != "sleep\n"; ++i)
    usleep(10000);
  // Named "sleep" from the start of its exec on, while the loader still has
  // a library open: the handles are looked at until they are the three
  // (an inherited one would stay for good).
  const std::vector<std::string> three{"0", "1", "2"};
  std::vector<std::string> fds;
  for (int i = 0; i < 6000 && fds != three; ++i) {
    if (i > 0) usleep(10000);
    fds.clear();
    for (const auto& entry : std::filesystem::directory_iterator(proc + "/fd"))
      fds.push_back(entry.path().filename().string());
    std::sort(fds.begin(), fds.end());
  }
  EXPECT_EQ(fds, three);
  const std::string status = testsupport::ReadFile(proc + "/status");
  EXPECT_NE(status.find("SigBlk:\t0000000000000000\n"), std::string::npos) << status;
  EXPECT_NE(status.find("SigIgn:\t0000000000000000\n"), std::string::npos) << status;
  // pid (comm) state ppid pgrp session
  std::istringstream stat(testsupport::ReadFile(proc + "/stat"));
  std::string self, comm, state, parent, group, session;
  stat >> self >> comm >> state >> parent >> group >> session;
  EXPECT_EQ(group, pid);
  EXPECT_EQ(session, pid);
  EXPECT_NE(std::to_string(getsid(0)), session);
  kill(std::stoi(pid), SIGKILL);
  EventsUpTo("Order command failed: ended by signal 9 (Killed)");
}

}  // namespace
