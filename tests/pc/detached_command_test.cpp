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

#include <cerrno>
#include <string>
#include <vector>

#include "pc/machine.h"
#include "pc/sysop_log.h"
#include "tests/test_support.h"

namespace {

using testsupport::SysopLogEvents;

class DetachedCommand : public ::testing::Test {
 protected:
  void SetUp() override { pc::BootForTest(); }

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
// the program that started it never waited.
TEST_F(DetachedCommand, ACommandPastItsLimitIsEnded) {
  Start("sleep 1000 & echo $! > SLEEPER; wait", "", 0.2);
  std::vector<std::string> events = EventsUpTo("Order command ran past 0.2 seconds and was ended");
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
// handles, no signal ignored or blocked, a session that is not the
// program's.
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
  Start(
      "ls /proc/$$/fd | sed 's/^/fd /'; grep -E 'SigIgn|SigBlk' /proc/$$/status;"
      " echo session $(cut -d' ' -f6 /proc/$$/stat) group $(cut -d' ' -f5 /proc/$$/stat);"
      " echo pid $$");
  sigprocmask(SIG_SETMASK, &savedMask, nullptr);
  sigaction(SIGUSR1, &saved, nullptr);
  close(inherited);
  std::vector<std::string> events;
  for (int i = 0; i < 6000; ++i) {
    events = SysopLogEvents();
    if (!events.empty() && events.back().rfind("Order command: pid ", 0) == 0) break;
    usleep(10000);
  }
  ASSERT_GE(events.size(), 6u);
  const std::string pid = events.back().substr(19);
  EXPECT_EQ(
      std::vector<std::string>(events.begin(), events.begin() + 5),
      (std::vector<std::string>{"Order command: fd 0", "Order command: fd 1", "Order command: fd 2",
                                "Order command: SigBlk:?0000000000000000",
                                "Order command: SigIgn:?0000000000000000"}));
  EXPECT_EQ(events[5], "Order command: session " + pid + " group " + pid);
  EXPECT_NE(std::to_string(getsid(0)), pid);
}

}  // namespace
