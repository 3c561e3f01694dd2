// The machine: settings from the environment, memory and the BIOS data
// area after boot, the configuration service, and every way a program run
// ends (the 21h hook and the exit chain each seeing it exactly once).
#include "pc/machine.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdio>
#include <string>
#include <vector>

#include "pc/display.h"
#include "pc/dos.h"
#include "pc/interrupts.h"
#include "pc/memory.h"
#include "pc/sysop_log.h"
#include "tests/test_machine.h"
#include "tests/test_support.h"

namespace {

TEST(Settings, FromTheEnvironment) {
  const char* names[] = {"PC_DISPLAY", "PC_KEYS",  "PC_SCREEN_DUMP", "PC_CLOCK",
                         "PC_DATE",    "PC_SHARE", "PC_VIDEO",       "PC_COM1",
                         "PC_COM4",    "COMSPEC",  "SHELL"};
  // Clearing comes first because a host shell commonly exports SHELL, and its value would
  // otherwise turn up in the defaults checked below. The same loop at the end keeps these values
  // from later tests in the process.
  for (const char* name : names) unsetenv(name);
  pc::Settings s = pc::SettingsFromEnvironment();
  EXPECT_EQ(s.display, "") << "the terminal, unless it is a board's caller's";
  EXPECT_FALSE(s.share);
  EXPECT_FALSE(s.mono);
  EXPECT_EQ(s.shell, "");

  setenv("PC_DISPLAY", "none", 1);
  setenv("PC_KEYS", "a{ENTER}", 1);
  setenv("PC_SCREEN_DUMP", "/tmp/dump", 1);
  setenv("PC_CLOCK", "10:00:00@60", 1);
  setenv("PC_DATE", "2027-01-02", 1);
  setenv("PC_SHARE", "1", 1);
  setenv("PC_VIDEO", "mono", 1);
  setenv("PC_COM1", "stdio,telnet", 1);
  setenv("PC_COM4", "tcp:localhost:23", 1);
  setenv("SHELL", "/bin/bash", 1);
  s = pc::SettingsFromEnvironment();
  EXPECT_EQ(s.display, "none");
  EXPECT_EQ(s.keys, "a{ENTER}");
  EXPECT_EQ(s.screenDump, "/tmp/dump");
  EXPECT_EQ(s.clock, "10:00:00@60");
  EXPECT_EQ(s.date, "2027-01-02");
  EXPECT_TRUE(s.share);
  EXPECT_TRUE(s.mono);
  // The port number in the variable's name is one more than the index: PC_COM1 fills com[0] and
  // PC_COM4 fills com[3]. A port that is not set stays an empty string.
  EXPECT_EQ(s.com[0], "stdio,telnet");
  EXPECT_EQ(s.com[1], "");
  EXPECT_EQ(s.com[3], "tcp:localhost:23");
  EXPECT_EQ(s.shell, "/bin/bash");
  setenv("COMSPEC", "/bin/dash", 1);  // COMSPEC before SHELL
  EXPECT_EQ(pc::SettingsFromEnvironment().shell, "/bin/dash");
  // Only some values switch sharing on: "1" did above, while "yes" leaves it off, so being set and
  // non-empty is not enough.
  setenv("PC_SHARE", "yes", 1);
  EXPECT_FALSE(pc::SettingsFromEnvironment().share);
  for (const char* name : names) unsetenv(name);
}

TEST(Memory, SegmentsOffsetsAndWords) {
  testsupport::BootTestMachine();
  // The linear address is segment * 16 + offset: 0x12340 + 0x10 = 0x12350, which 0x1235:0x0000
  // reaches as well.
  pc::Poke(0x1234, 0x0010, 0xAB);
  EXPECT_EQ(pc::Peek(0x1235, 0x0000), 0xAB);  // the same linear address
  EXPECT_EQ(*pc::MemoryAt(0x12350), 0xAB);
  // 0xFFFF0 + 0x10 = 0x100000, one past the top of a 20-bit address, so the byte lands at linear
  // 0.
  pc::Poke(0xFFFF, 0x0010, 0x5A);  // past 1 MiB wraps to 0
  EXPECT_EQ(*pc::MemoryAt(0), 0x5A);
  pc::PokeWord(0x2000, 0x0100, 0xBEEF);
  EXPECT_EQ(pc::Peek(0x2000, 0x0100), 0xEF);
  EXPECT_EQ(pc::Peek(0x2000, 0x0101), 0xBE);
  // The low byte 0x34 goes to offset 0xFFFF and the high byte 0x12 to offset 0 of the same
  // segment, not on to linear 0x40000. PeekWord has to wrap in the same way to read the word back.
  pc::PokeWord(0x3000, 0xFFFF, 0x1234);  // the high byte wraps within the segment
  EXPECT_EQ(pc::Peek(0x3000, 0xFFFF), 0x34);
  EXPECT_EQ(pc::Peek(0x3000, 0x0000), 0x12);
  EXPECT_EQ(pc::PeekWord(0x3000, 0xFFFF), 0x1234);
  testsupport::BootTestMachine();
  EXPECT_EQ(pc::PeekWord(0x2000, 0x0100), 0);  // a fresh machine
}

TEST(Boot, BiosDataAreaAndVectors) {
  testsupport::BootTestMachine();
  EXPECT_EQ(pc::PeekWord(pc::kBiosDataSegment, pc::kBdaScreenWidth), 80);
  EXPECT_EQ(pc::PeekWord(pc::kBiosDataSegment, pc::kBdaCrtPort), 0x3D4);
  // Bits 4 and 5 of the equipment word give the initial video mode, and both set would mean a
  // monochrome adapter. The CRT port agrees: 0x3D4 is the colour address, where monochrome has
  // 0x3B4.
  EXPECT_NE(pc::PeekWord(pc::kBiosDataSegment, pc::kBdaEquipment) & 0x30, 0x30);  // colour
  // Only the segment is checked: a vector nobody installed would still be 0:0 in freshly cleared
  // memory.
  for (uint8_t vector :
       std::initializer_list<uint8_t>{0x08, 0x0B, 0x0C, 0x15, 0x1C, 0x20, 0x21, 0x2F, 0x72})
    EXPECT_NE(pc::GetVector(vector).segment, 0) << int(vector);
}

TEST(Boot, SystemConfigurationIsAnAtWithoutMicroChannel) {
  testsupport::BootTestMachine();
  pc::Registers r;
  r.ax = 0xC000;
  // Carry is set beforehand so that finding it clear afterwards proves the service cleared it.
  r.carry = true;
  pc::Int(0x15, r);
  EXPECT_FALSE(r.carry);
  EXPECT_EQ(r.ah(), 0);
  // ES:BX points at the table. Its first word counts the bytes after itself, so the model byte is
  // at offset 2, the submodel at 3 and the first feature byte at 5.
  EXPECT_EQ(pc::PeekWord(r.es, r.bx), 8);  // table length
  EXPECT_EQ(pc::Peek(r.es, r.bx + 2), 0xFC);
  EXPECT_EQ(pc::Peek(r.es, r.bx + 3), 0x01);
  EXPECT_EQ(pc::Peek(r.es, r.bx + 5) & 0x02, 0);  // no Micro Channel
  // The registers are reset so that nothing from the first call carries over. Carry set on return
  // is how the BIOS reports a function it does not provide.
  r = {};
  r.ax = 0x8600;
  pc::Int(0x15, r);
  EXPECT_TRUE(r.carry);
}

// --- Ways out -------------------------------------------------------------------

std::vector<std::string> events;
// The 21h handler in place before a test's hook, which the hook passes each call on to. It is a
// global because the hooks are plain functions and captureless lambdas with nowhere else to keep
// it.
pc::FarPointer previousDos;

// The event is recorded before the call is passed on, since a 4Ch call ends the program and may
// not come back here. AL holds the exit code, so a return of 3 from main is recorded as "4Ch 3".
void DosHook(pc::Registers& r) {
  if (r.ah() == 0x4C) events.push_back("4Ch " + std::to_string(r.al()));
  pc::CallFar(previousDos, r);
}
void InstallHook() {
  // The old vector must be read before the new one is set, or the hook would call itself without
  // end.
  previousDos = pc::GetVector(0x21);
  pc::SetVector(0x21, pc::RegisterEntry(DosHook));
  pc::AtExit([] { events.push_back("first registered"); });
  pc::AtExit([] { events.push_back("last registered"); });
}

struct WayOut {
  const char* name;
  // A plain function pointer, so each way out must be a lambda without captures. What it does is
  // seen through the globals above.
  int (*main)(const std::string&);
  int code;
  const char* stderrText;
};

// Each entry installs the same hook and handlers, then leaves differently. The code and the text
// on standard error are what RunProgram must produce for it.
const WayOut kWaysOut[] = {
    {"return from main",
     [](const std::string&) {
       InstallHook();
       return 3;
     },
     3, ""},
    {"Exit",
     [](const std::string&) -> int {
       // The return type is spelled out on this lambda because its body has no return statement:
       // it would otherwise be deduced as void and not convert to the pointer in WayOut.
       InstallHook();
       pc::Exit(4);
     },
     4, ""},
    {"int 20h",
     [](const std::string&) {
       InstallHook();
       pc::Registers r;
       pc::Int(0x20, r);
       // Reached only if the interrupt comes back. The 99 would then differ from the expected code
       // 0 and fail the test.
       return 99;
     },
     0, ""},
    {"21h function 00h",
     [](const std::string&) {
       InstallHook();
       // AH is left at its initial zero, which selects function 00h.
       pc::Registers r;
       pc::Int(0x21, r);
       return 99;
     },
     0, ""},
    {"run-time error",
     [](const std::string&) -> int {
       InstallHook();
       throw pc::DosError(pc::kDosFileNotFound, "ORDER.INF");
     },
     1, "Run-time error: File not found (DOS error 2) in ORDER.INF\n"},
};

class WaysOut : public ::testing::TestWithParam<WayOut> {
 protected:
  void SetUp() override {
    setenv("PC_DISPLAY", "none", 1);
    // The list is global and outlives each parameter's test, so without this the events of one way
    // out would count against the next.
    events.clear();
  }
  void TearDown() override { unsetenv("PC_DISPLAY"); }
  testsupport::ScratchDirectory scratch_{"ways-out"};  // for the sysop's log
};

TEST_P(WaysOut, EndThroughDosThenRunTheExitChainOnce) {
  const WayOut& way = GetParam();
  char program[] = "door";
  char* argv[] = {program, nullptr};
  testing::internal::CaptureStderr();
  const int code = pc::RunProgram(way.main, 1, argv);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), way.stderrText);
  EXPECT_EQ(code, way.code);
  // For "Exit" the full expectation is "4Ch 4", "last registered", "first registered". The
  // handlers run in the reverse of their registration, after DOS has seen the end. Comparing whole
  // lists also catches anything that runs twice.
  const std::string end = "4Ch " + std::to_string(way.code);
  std::vector<std::string> expected = {"last registered", "first registered"};
  // 20h and 00h end without passing 4Ch; the others go through it once.
  if (std::string(way.name) != "int 20h" && std::string(way.name) != "21h function 00h")
    expected.insert(expected.begin(), end);
  EXPECT_EQ(events, expected);
  pc::Shutdown();  // a second time: nothing more
  EXPECT_EQ(events, expected);
}

INSTANTIATE_TEST_SUITE_P(Machine, WaysOut, ::testing::ValuesIn(kWaysOut), [](const auto& test) {
  std::string name;
  // Test names may not hold spaces or hyphens, so "21h function 00h" becomes "21hfunction00h".
  // Names in the table must still differ once stripped. The cast is needed because isalnum is
  // undefined for negative values.
  for (const char* p = test.param.name; *p; ++p)
    if (std::isalnum(static_cast<unsigned char>(*p))) name += *p;
  return name;
});

TEST(RunTimeError, IsShownOnTheSysopsScreenAndInTheSysopsLog) {
  testsupport::ScratchDirectory scratch("run-time-error");
  setenv("PC_DISPLAY", "none", 1);
  char program[] = "door";
  char* argv[] = {program, nullptr};
  testing::internal::CaptureStderr();
  // With an empty file name the message ends after the error number, without the " in ORDER.INF"
  // kind of ending seen above.
  pc::RunProgram([](const std::string&) -> int { throw pc::DosError(pc::kDosPathNotFound, ""); }, 1,
                 argv);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "Run-time error: Path not found (DOS error 3)\n");
  EXPECT_NE(pc::ScreenText().find("Run-time error: Path not found (DOS error 3)"),
            std::string::npos);
  // The real clock ran here: the line's time is not known.
  const std::string log = testsupport::ReadFile(pc::kSysopLogName);
  // The first newline being the last character proves the log holds exactly one line. Its end is
  // compared in full, and the stamp before it is left unchecked.
  const std::string end = ": Run-time error: Path not found (DOS error 3)\n";
  EXPECT_TRUE(log.size() > end.size() && log.find('\n') == log.size() - 1 &&
              log.compare(log.size() - end.size(), end.size(), end) == 0)
      << log;
  unsetenv("PC_DISPLAY");
}

TEST(RunProgram, JoinsTheArgumentsIntoTheCommandTail) {
  testsupport::ScratchDirectory scratch("command-tail");
  setenv("PC_DISPLAY", "none", 1);
  // Static, so that the lambda can write to it without a capture and still convert to a function
  // pointer.
  static std::string tail;
  char a0[] = "door", a1[] = "DOOR.CFG", a2[] = "LOCAL", a3[] = "IRQ=5";
  char* argv[] = {a0, a1, a2, a3, nullptr};
  pc::RunProgram(
      [](const std::string& t) {
        tail = t;
        return 0;
      },
      4, argv);
  // The program's own name is left out, and single spaces join the rest, with none in front.
  EXPECT_EQ(tail, "DOOR.CFG LOCAL IRQ=5");
  EXPECT_EQ(pc::CommandTail(), tail);
  unsetenv("PC_DISPLAY");
}

// std::exit from inside the program still ends through 21h 4Ch and the exit
// chain, once each.
TEST(RunProgramDeathTest, StdExitStillEndsThroughDosAndTheExitChain) {
  // In this style the child runs the test binary afresh instead of going on from a bare fork, so
  // it reaches the statement below by running this test from its start.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  setenv("PC_DISPLAY", "none", 1);
  char program[] = "door";
  char* argv[] = {program, nullptr};
  EXPECT_EXIT(
      {
        pc::RunProgram(
            [](const std::string&) -> int {
              // This runs in the child process, so the changed vector and handlers never reach the
              // parent's machine.
              previousDos = pc::GetVector(0x21);
              pc::SetVector(0x21, pc::RegisterEntry([](pc::Registers& r) {
                              if (r.ah() == 0x4C) std::fprintf(stderr, "[4Ch]");
                              pc::CallFar(previousDos, r);
                            }));
              pc::AtExit([] { std::fprintf(stderr, "[chain]"); });
              // Control does not return to RunProgram from here, so both marks must come from what
              // runs during exit. The anchored pattern allows each mark once, in this order, with
              // nothing else on standard error.
              std::exit(6);
            },
            1, argv);
      },
      ::testing::ExitedWithCode(6), "^\\[4Ch\\]\\[chain\\]$");
  unsetenv("PC_DISPLAY");
}

}  // namespace
