// The sysop's log: a line per event stamped with the machine's clock and
// the node, one old generation past 1 MB, an fcntl lock honoured, and a log
// that cannot be written told once, and never on the caller's line.
#include "pc/sysop_log.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <string>

#include "pc/clock.h"
#include "pc/machine.h"
#include "tests/test_machine.h"
#include "tests/test_support.h"

namespace {

using testsupport::ReadFile;
using testsupport::WriteFile;

class SysopLog : public ::testing::Test {
 protected:
  void SetUp() override { testsupport::BootTestMachine(); }
  testsupport::ScratchDirectory scratch_{"sysop-log"};
  const std::string program_ = program_invocation_short_name;
};

TEST_F(SysopLog, ALinePerEventWithTheClocksDateAndTimeAndTheNode) {
  EXPECT_TRUE(pc::LogEvent("Before the node is known"));
  pc::SetLogNode(2);
  pc::AdvanceClock(75.5);
  EXPECT_TRUE(pc::LogEvent("Caller \x1B[2Jtyped\r\nthis\x7F"));
  EXPECT_EQ(ReadFile(pc::kSysopLogName),
            "2026-12-22 12:00:00 " + program_ + ": Before the node is known\n" +
                "2026-12-22 12:01:15 node 2 " + program_ + ": Caller ?[2Jtyped??this?\n");
  pc::LogEvent(std::string(3000, 'x'));
  EXPECT_EQ(testsupport::SysopLogEvents().back(), std::string(pc::kSysopLogLineLimit, 'x'));
}

// The line that would take the log past 1 MB goes into a new one; the old
// log becomes SHOPWICK.OLD, in place of the one before.
TEST_F(SysopLog, PastOneMegabyteTheLogStartsAgainKeepingOneOldGeneration) {
  const std::string line = pc::LogLine("Session start") + "\n";
  const std::string full(pc::kSysopLogLimit - line.size(), '.');
  WriteFile(pc::kSysopLogName, full);
  WriteFile(pc::kSysopLogOldName, "the generation before");
  pc::LogEvent("Session start");
  EXPECT_EQ(ReadFile(pc::kSysopLogName), full + line) << "exactly 1 MB still fits";
  EXPECT_EQ(ReadFile(pc::kSysopLogOldName), "the generation before");
  pc::LogEvent("Session end");
  EXPECT_EQ(ReadFile(pc::kSysopLogOldName), full + line);
  EXPECT_EQ(ReadFile(pc::kSysopLogName), pc::LogLine("Session end") + "\n");
}

// Another node holding the log's lock is waited for (2 seconds of the
// host's time), then the line is given up: the session goes on.
TEST_F(SysopLog, ALockHeldElsewhereIsHonoured) {
  pc::Settings settings;
  settings.hostTime = &testsupport::kHostTimeTheTestMoves;
  testsupport::BootTestMachine(settings);
  WriteFile(pc::kSysopLogName, "");
  const int other = open(pc::kSysopLogName, O_RDWR | O_CLOEXEC);
  ASSERT_GE(other, 0);
  struct flock lock {};
  lock.l_type = F_WRLCK;
  lock.l_whence = SEEK_SET;
  ASSERT_EQ(fcntl(other, F_OFD_SETLK, &lock), 0);
  pc::SetLogStderrIsCallers(true);
  const uint64_t start = testsupport::hostNanos;
  EXPECT_FALSE(pc::LogEvent("Session start"));
  EXPECT_EQ(testsupport::hostNanos - start, 2'000'000'000u) << "waited two seconds";
  EXPECT_EQ(ReadFile(pc::kSysopLogName), "");
  close(other);
  EXPECT_TRUE(pc::LogEvent("Session end"));
  EXPECT_EQ(testsupport::SysopLogEvents(), std::vector<std::string>{"Session end"});
}

// A log that cannot be written is told once on standard error, and not at
// all when standard error is the caller's line.
TEST_F(SysopLog, ALogThatCannotBeWrittenIsToldOnceAndNeverToTheCaller) {
  std::filesystem::create_directory(pc::kSysopLogName);
  for (bool callers : {false, true}) {
    SCOPED_TRACE(callers);
    testsupport::BootTestMachine();
    pc::SetLogStderrIsCallers(callers);
    testing::internal::CaptureStderr();
    EXPECT_FALSE(pc::LogEvent("Session start"));
    EXPECT_FALSE(pc::LogEvent("Session end"));
    const std::string told = testing::internal::GetCapturedStderr();
    EXPECT_EQ(told, callers ? ""
                            : program_ + ": the sysop's log SHOPWICK.LOG cannot be written " +
                                  "(Is a directory); its lines are lost\n");
  }
}

}  // namespace
