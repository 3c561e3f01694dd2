// Door start-up: the command-line keyword rules, the drop-file type, the
// configuration lines, the start-up failures, share and multitasker
// detection, and the local log-on.
#include "door/door_init.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "door/caller_output.h"
#include "door/caller_record.h"
#include "door/door_state.h"
#include "door/dos_services.h"
#include "door/line_input.h"
#include "door/local_windows.h"
#include "door/startup_failure.h"
#include "pc/clock.h"
#include "pc/dos.h"
#include "pc/dos_files.h"
#include "pc/interrupts.h"
#include "pc/machine.h"
#include "pc/memory.h"
#include "serial/com_driver.h"
#include "tests/scratch_root.h"
#include "tests/test_machine.h"

using namespace serial;
using namespace door;

namespace {

// --- Pure rules --------------------------------------------------------------

TEST(ParseCommandTail, KeywordTable) {
  // The first word is the configuration name, even when it reads LOCAL. Keywords after it are
  // found inside longer words too and cut out of the rest, so LOCALX leaves X. An IRQ= value runs
  // to the next blank: XIRQ=4Y Z gives IRQ=4Y, and the pieces around it close up to XZ. Another
  // drop-file keyword beats LOCAL in either order.
  struct Case {
    const char* tail;
    const char* config;
    const char* irq;
    const char* addr;
    bool ps2, network;
    const char* type;  // "" when no drop-file keyword was given
    const char* rest;
  } cases[] = {
      {"", "", "", "", false, false, "", ""},
      {"   ", "", "", "", false, false, "", ""},
      {"DOORCONF.CFG", "DOORCONF.CFG", "", "", false, false, "", ""},
      {"  doorconf.cfg local", "DOORCONF.CFG", "", "", false, false, "LOCAL", ""},
      {"DOORCONF.CFG LOCAL WILDCAT", "DOORCONF.CFG", "", "", false, false, "WILDCAT", " "},
      {"DOORCONF.CFG WILDCAT LOCAL", "DOORCONF.CFG", "", "", false, false, "WILDCAT", " "},
      {"DOORCONF.CFG IRQ=5", "DOORCONF.CFG", "IRQ=5", "", false, false, "", ""},
      {"DOORCONF.CFG irq=3 addr=&h2e8 ps2", "DOORCONF.CFG", "IRQ=3", "ADDR=&H2E8", true, false, "",
       ""},
      {"DOORCONF.CFG ADDR=&H3E8 IRQ=4 NETWORK", "DOORCONF.CFG", "IRQ=4", "ADDR=&H3E8", false, true,
       "", ""},
      {"DOORCONF.CFG LOCALX", "DOORCONF.CFG", "", "", false, false, "LOCAL", "X"},
      {"DOORCONF.CFG XIRQ=4Y Z", "DOORCONF.CFG", "IRQ=4Y", "", false, false, "", "XZ"},
      {"DOORCONF.CFG PCB122 PCB121", "DOORCONF.CFG", "", "", false, false, "PCB122", " "},
      {"DOORCONF.CFG DOORSYS", "DOORCONF.CFG", "", "", false, false, "DOORSYS", ""},
      {"DOORCONF.CFG RBBS", "DOORCONF.CFG", "", "", false, false, "RBBS", ""},
      {"DOORCONF.CFG FOO BAR", "DOORCONF.CFG", "", "", false, false, "", "FOO BAR"},
      {"LOCAL", "LOCAL", "", "", false, false, "", ""},
      {"LOCAL DOORCONF.CFG", "LOCAL", "", "", false, false, "", "DOORCONF.CFG"},
      {"DOORCONF.CFG ", "DOORCONF.CFG", "", "", false, false, "", ""},
      {"A.CFG \xe9local", "A.CFG", "", "", false, false, "LOCAL", "\xe9"},  // only a-z change case
      // A name with blanks, as the program's loader quotes it.
      {"\"/bbs/my door.cfg\"", "/BBS/MY DOOR.CFG", "", "", false, false, "", ""},
      {"\"my door.cfg\" local IRQ=4", "MY DOOR.CFG", "IRQ=4", "", false, false, "LOCAL", " "},
  };
  for (const auto& c : cases) {
    const StartupCommand command = ParseCommandTail(c.tail);
    SCOPED_TRACE(c.tail);
    EXPECT_EQ(command.configName, c.config);
    EXPECT_EQ(command.irqOption, c.irq);
    EXPECT_EQ(command.addrOption, c.addr);
    EXPECT_EQ(command.ps2, c.ps2);
    EXPECT_EQ(command.network, c.network);
    EXPECT_EQ(command.dropFileType, c.type);
    EXPECT_EQ(command.rest, c.rest);
  }
}

// The options of a board's menu entry, as the program's loader quotes them.
TEST(ParseCommandTail, BoardOptions) {
  // Inside quotes a doubled quote stands for one. Option values keep their case, while the rest is
  // in capitals. An option takes the next word as its value even if that looks like an option: in
  // "-d -n" the path is "-n" and the node stays 0. An empty value sets the error, but later
  // options are still read, so "-D "" -N 2" gives node 2.
  struct Case {
    const char* tail;
    const char* dropFile;  // null: none given
    int node;
    const char* error;
    const char* unknown;
    const char* rest;
  } cases[] = {
      {"S.CFG -D \"/bbs/Jane \"\"JT\"\" Tester/door.sys\" -N 2", "/bbs/Jane \"JT\" Tester/door.sys",
       2, "", "", ""},
      {"S.CFG -D \"\" -N 2", nullptr, 2, "-D needs a value", "", ""},
      {"S.CFG -node \"\" LOCAL", nullptr, 0, "-node needs a value", "", ""},
      {"S.CFG --bogus LOCALX", nullptr, 0, "", "--bogus", "--BOGUS X"},
      {"S.CFG - LOCAL", nullptr, 0, "", "", "- "},
      {"S.CFG -d -n", "-n", 0, "", "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.tail);
    const StartupCommand command = ParseCommandTail(c.tail);
    EXPECT_EQ(command.dropFileGiven, c.dropFile != nullptr);
    // The path is compared only when one is expected, because a null pointer cannot be compared
    // with a string.
    if (c.dropFile) {
      EXPECT_EQ(command.dropFilePath, c.dropFile);
    }
    EXPECT_EQ(command.node, c.node);
    EXPECT_EQ(command.error, c.error);
    EXPECT_EQ(command.unknownOption, c.unknown);
    EXPECT_EQ(command.rest, c.rest);
  }
}

TEST(DropFileTypeFor, Table) {
  // DORINFO counts wherever it stands in the path, even as a directory name, while a blank after
  // DOOR.SYS is enough to make the type unknown. An unknown type is the empty string.
  const std::pair<const char*, const char*> cases[] = {
      {"C:\\PCB\\PCBOARD.SYS", "PCB14"},
      {"C:\\PCB\\DOOR.SYS", "DOORSYS"},
      {"c:\\pcb\\door.sys", "DOORSYS"},  // case-blind, as DOS names are
      {"/bbs/node1/door32.sys", "DOOR32"},
      {"/bbs/node1/DOOR32.SYS", "DOOR32"},
      {"C:\\WC\\CALLINFO.BBS", "WILDCAT"},
      {"C:\\RBBS\\DORINFO1.DEF", "RBBS"},
      {"/bbs/dorinfo2.def", "RBBS"},
      {"C:\\DORINFO\\DOOR.SYS", "RBBS"},  // the later test wins
      {"C:\\PCB\\DOOR.SYS ", ""},         // the line is taken whole: unknown
      {"", ""},
      {"C:\\OTHER.TXT", ""},
  };
  for (const auto& [path, type] : cases) EXPECT_EQ(DropFileTypeFor(path), type) << path;
}

// --- A machine with a scratch directory --------------------------------------

std::string RowText(int row) {  // 1-based screen row
  std::string text;
  for (int column = 0; column < 80; ++column) {
    // Text memory has two bytes a cell, the character and then its attribute, 80 cells a row. Row
    // 2, column 0 is at (1 * 80 + 0) * 2 = 160.
    text += static_cast<char>(
        pc::Peek(pc::kColourVideoSegment, static_cast<uint16_t>(((row - 1) * 80 + column) * 2)));
  }
  // On a blank row the search gives npos, and npos + 1 wraps to 0, so the result is the empty
  // string.
  return text.substr(0, text.find_last_not_of(' ') + 1);
}
// The column counts from 1 here, unlike the loop in RowText. The added 1 picks the attribute byte:
// row 1, column 1 is at offset 1.
uint8_t AttrAt(int row, int column) {
  return pc::Peek(pc::kColourVideoSegment,
                  static_cast<uint16_t>(((row - 1) * 80 + column - 1) * 2 + 1));
}

// A hook on int 21h that watches the multitasker and share-retry calls and
// can pretend that DESQview is there.
struct DosWatch {
  // The int 21h vector from before the hook. DosHook passes calls on through it, so Boot fills it
  // in before it installs the hook.
  pc::FarPointer previous;
  int multitaskerQuestions = 0;
  bool desqview = false;
  uint16_t desqviewBx = 0;
  uint16_t desqviewBuffer = 0;
  std::vector<std::pair<uint16_t, uint16_t>> shareRetries;  // retries, delay
} watch;

// Counts or records the calls of interest and passes on whatever it does not answer itself, so
// that files and the rest of DOS go on working during a test.
void DosHook(pc::Registers& regs) {
  // The DESQview check is DOS's set-date call with an impossible date in CX and DX. AL 0 with a
  // version in BX means it is there. When the test does not pretend, the question is counted all
  // the same and goes on to DOS.
  if (regs.ax == 0x2B01 && regs.cx == 0x4445 && regs.dx == 0x5351) {
    ++watch.multitaskerQuestions;
    if (watch.desqview) {
      regs.setAl(0);
      regs.bx = watch.desqviewBx;
      return;
    }
  }
  if (regs.ax == 0x2B04 && watch.desqview) {
    regs.dx = watch.desqviewBuffer;
    return;
  }
  // Int 21h function 440Bh sets how sharing conflicts are retried: DX holds the retries, CX the
  // delay. The call is noted and still carried out.
  if (regs.ax == 0x440B) watch.shareRetries.emplace_back(regs.dx, regs.cx);
  pc::CallFar(watch.previous, regs);
}

// Fixture for running DoorInit whole. The scratch directory is made the current one, so a bare
// name such as DOOR.CFG on the command tail finds the file that WriteConfig wrote. The usual order
// is Boot, then changes to the clock or to watch, then the configuration file, then RunDoorInit;
// after that a test reads the session records and video memory. Boot may be called again within a
// test and leaves the files in place.
class Startup : public ::testing::Test {
 protected:
  void SetUp() override {
    directory_ = testsupport::MakeScratchDirectory("doorinit");
    ASSERT_FALSE(directory_.empty());
    previousDirectory_ = std::filesystem::current_path();
    std::filesystem::current_path(directory_);
    Boot(pc::Settings());
  }
  void TearDown() override {
    door::ResetState();
    // The test leaves the scratch directory before deleting it, so the process is not left in a
    // directory that is gone.
    std::filesystem::current_path(previousDirectory_);
    std::filesystem::remove_all(directory_);
  }

  // Unless a test types its own answers, the log-on questions get empty ones.
  void Boot(pc::Settings settings) {
    // A local log-on asks two questions, name and graphics. Two Enter keys answer both, so a test
    // that does not care about them does not wait for input.
    if (settings.keys.empty()) settings.keys = "{ENTER}{ENTER}";
    testsupport::BootTestMachine(settings);
    serial::ResetState();
    door::ResetState();
    // A new DosWatch clears the counts and the DESQview pretence, so a test must set
    // watch.desqview after Boot, not before. The vector is saved and replaced after the machine
    // has started.
    watch = DosWatch();
    watch.previous = pc::GetVector(0x21);
    pc::SetVector(0x21, pc::RegisterEntry(DosHook));
  }

  void WriteFile(const std::string& name, const std::string& bytes) {
    // Binary mode keeps CR LF as given. The stream is a temporary, closed at the end of the
    // statement, so the file is complete when this returns.
    std::ofstream(directory_ + "/" + name, std::ios::binary) << bytes;
  }
  void WriteConfig(const std::string& dropFile, const std::string& name = "DOOR.CFG") {
    WriteFile(name, dropFile + "\r\nLantern BBS\r\nAda\r\nLovelace\r\nline five\r\n");
  }

  // DoorInit, or the program end it ran into; gives the exit code, or -1.
  int RunDoorInit(const std::string& tail) {
    // The program's end arrives as a ProgramEnd exception, which lets the test go on and look at
    // the screen. -1 stands for an ordinary return, so tests that expect a session compare with
    // -1.
    try {
      DoorInit(tail);
    } catch (const pc::ProgramEnd& end) {
      return end.code;
    }
    return -1;
  }

  std::string directory_;
  std::filesystem::path previousDirectory_;
};

TEST_F(Startup, FailuresShowTheirMessagesAndEndWithTheBadSetupCode) {
  const std::string usage1 = "Example: DOOR DOORCONF.CFG        (for local or remote use)";
  const std::string usage2 = "         DOOR DOORCONF.CFG LOCAL  (for local mode use)";
  // The rows are the expected screen from row 1 down. LOCAL as first word sits in the place of the
  // configuration name, so it gets a message of its own, even with a file name after it. The name
  // in the messages is in capitals, as ParseCommandTail returns it. A file of three lines and an
  // empty one fail alike, since four lines are needed.
  struct Case {
    const char* tail;
    const char* configBytes;  // for SHORT.CFG, or null
    std::vector<std::string> rows;
  } cases[] = {
      {"", nullptr, {"No configuration file given!", usage1, usage2}},
      {"   ", nullptr, {"No configuration file given!", usage1, usage2}},
      {"LOCAL",
       nullptr,
       {"Must still include a configuration file for local mode use!", usage1, usage2}},
      {"local door.cfg",
       nullptr,
       {"Must still include a configuration file for local mode use!", usage1, usage2}},
      {"nosuch.cfg LOCAL", nullptr, {"Configuration file ( NOSUCH.CFG ) not found!"}},
      {"NODIR\\DOOR.CFG", nullptr, {"Configuration file ( NODIR\\DOOR.CFG ) not found!"}},
      {"SHORT.CFG LOCAL",
       "C:\\PCB\\PCBOARD.SYS\r\nBoard\r\nAda\r\n",
       {"Input past end of file: configuration file ( SHORT.CFG ) has fewer than 4 lines!"}},
      {"SHORT.CFG LOCAL",
       "",
       {"Input past end of file: configuration file ( SHORT.CFG ) has fewer than 4 lines!"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.tail);
    Boot(pc::Settings());
    // Null writes no file, whereas "" writes an empty one; the last row depends on that
    // difference.
    if (c.configBytes) WriteFile("SHORT.CFG", c.configBytes);
    EXPECT_EQ(RunDoorInit(c.tail), kExitBadSetup);
    for (size_t i = 0; i < c.rows.size(); ++i)
      EXPECT_EQ(RowText(static_cast<int>(i) + 1), c.rows[i]);
    // The row below the last expected one must be blank, which catches an extra line of output.
    EXPECT_EQ(RowText(static_cast<int>(c.rows.size()) + 1), "");
    EXPECT_EQ(AttrAt(1, 1), 0x0C) << "light red";
    if (c.rows.size() > 1) {
      EXPECT_EQ(AttrAt(2, 1), 0x0E) << "yellow";
    }
  }
}

TEST_F(Startup, DropFileTypeFromLineOneAndKeywords) {
  struct Case {
    const char* dropFile;
    const char* tail;
    const char* type;
  } cases[] = {
      {"C:\\PCB\\PCBOARD.SYS", "DOOR.CFG", "PCB14"},
      {"C:\\PCB\\DOOR.SYS", "DOOR.CFG", "DOORSYS"},
      {"c:\\pcb\\door.sys", "DOOR.CFG", "DOORSYS"},
      {"c:\\pcb\\door.sys", "DOOR.CFG DOORSYS", "DOORSYS"},
      {"C:\\WC\\CALLINFO.BBS", "door.cfg", "WILDCAT"},
      {"C:\\RBBS\\DORINFO1.DEF", "DOOR.CFG", "RBBS"},
      {"C:\\PCB\\PCBOARD.SYS", "DOOR.CFG LOCAL WILDCAT", "WILDCAT"},
      {"C:\\PCB\\PCBOARD.SYS", "DOOR.CFG PCB121", "PCB121"},
      {"C:\\PCB\\DOOR.SYS", "DOOR.CFG PCB122", "PCB122"},
      {"C:\\PCB\\DOOR.SYS", "DOOR.CFG local", "LOCAL"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.tail);
    Boot(pc::Settings());
    WriteConfig(c.dropFile);
    RunDoorInit(c.tail);  // a reader may end the program: the drop file is not there
    // The type and path are set before the drop file is read, so they can be checked even when the
    // run ended in a failure.
    EXPECT_EQ(doorSession.dropFileType, c.type);
    EXPECT_EQ(doorSession.dropFilePath, c.dropFile);
  }
}

TEST_F(Startup, LocalSessionFillsTheRecords) {
  pc::Settings settings;
  // The keys are part of the settings, so they must be filled in before Boot; they wait there
  // until the log-on asks.
  settings.keys = "john q public{ENTER}yes{ENTER}";
  Boot(settings);
  // 9:30 is minute 570 of the day, the base for the deadline and the start time checked below.
  pc::SetManualClock(9 * 3600 + 30 * 60);
  WriteConfig("C:\\PCB\\PCBOARD.SYS");
  // The tail starts with a blank, as DOS passes it. The port options are kept in the session even
  // though a local one opens no port.
  ASSERT_EQ(RunDoorInit(" door.cfg LOCAL IRQ=5 ADDR=&H3E8"), -1);

  const DoorSession& s = doorSession;
  EXPECT_EQ(s.dropFilePath, "C:\\PCB\\PCBOARD.SYS");
  EXPECT_EQ(s.boardName, "Lantern BBS");
  EXPECT_EQ(s.sysopFirstName, "Ada");
  EXPECT_EQ(s.sysopLastName, "Lovelace");
  EXPECT_EQ(s.sysopFullName, "Ada Lovelace");
  EXPECT_EQ(s.dropFileType, "LOCAL");
  EXPECT_EQ(s.irqOption, "IRQ=5");
  EXPECT_EQ(s.addrOption, "ADDR=&H3E8");
  EXPECT_FALSE(s.networkMode);
  EXPECT_EQ(s.videoSegment, pc::kColourVideoSegment);
  EXPECT_EQ(s.currentWindow, kMainWindow);
  EXPECT_EQ(s.missingFileMessage, "File not found - Please report to sysop!");
  EXPECT_EQ(s.chatCredit, 0);
  std::string line;
  // An assertion, because reading the next line needs an open file.
  ASSERT_TRUE(pc::FileIsOpen(s.configFile));
  ASSERT_TRUE(pc::FileReadLine(s.configFile, line));
  EXPECT_EQ(line, "line five") << "the file stays open after line 4";

  const CallerRecord& c = callerRecord;
  EXPECT_EQ(c.callerName, "JOHN Q PUBLIC");
  EXPECT_EQ(c.firstName, "JOHN");
  EXPECT_EQ(c.lastName, "Q PUBLIC");
  EXPECT_EQ(c.graphics, 1);
  // Speed 1 with port 0 is how the record marks a local session.
  EXPECT_EQ(c.connectSpeed, 1);
  EXPECT_EQ(c.comPort, 0);
  EXPECT_EQ(c.byteLimit, 999);
  EXPECT_EQ(c.timeAllowed, 500);
  // 570 + 500 = 1070, or 17:50. The remainder matters for a later start: from 23:00, minute 1380,
  // the sum 1880 would become 440.
  EXPECT_EQ(c.sessionDeadline, (570 + 500) % 1440);
  EXPECT_EQ(c.minutesLeft, 500);
  EXPECT_EQ(c.startTime, "09:30");
  EXPECT_EQ(c.pageBell, -1);
  EXPECT_EQ(c.callerAlarm, -1);
  EXPECT_EQ(c.displayFlag, 0);
  EXPECT_EQ(c.printerFlag, 0);
  EXPECT_EQ(c.nodeNumber, 1);
  EXPECT_EQ(outputState.currentFg, 7);

  EXPECT_EQ(inputState.inputColour, 11);
  EXPECT_EQ(inputState.keyboardTimeout, 300);

  // The questions on the local screen, in yellow and light green.
  EXPECT_EQ(RowText(1), "Please enter your full complete name");
  EXPECT_EQ(AttrAt(1, 1), 0x0E);
  EXPECT_EQ(RowText(2), "john q public");
  EXPECT_EQ(RowText(3), "Do you want ANSI graphics (Y/N)");
  EXPECT_EQ(AttrAt(3, 1), 0x0A);
  EXPECT_EQ(RowText(4), "yes");
  int row = 0, column = 0;
  WinGetCursor(kMainWindow, row, column);
  EXPECT_EQ(row, 5) << "output goes on below the answers";
}

TEST_F(Startup, LocalLogonAnswers) {
  // The name is put in capitals and split at its first blank, which is dropped; further blanks
  // stay with the last name, so "ann  lee" gives "ANN" and " LEE". A name without a blank is a
  // first name alone. An empty answer to the graphics question means no.
  struct Case {
    const char* keys;
    const char* name;
    const char* first;
    const char* last;
    int graphics;
  } cases[] = {
      {"john q public{ENTER}yes{ENTER}", "JOHN Q PUBLIC", "JOHN", "Q PUBLIC", 1},
      {"sysop{ENTER}{ENTER}", "SYSOP", "SYSOP", "", 0},
      // The answers are taken as typed: a leading blank ends an empty first
      // name, and only a first letter Y turns graphics on.
      {"  Ann Lee {ENTER}  y{ENTER}", "  ANN LEE ", "", " ANN LEE ", 0},
      {"ann  lee{ENTER}y {ENTER}", "ANN  LEE", "ANN", " LEE", 1},
      {"x{ENTER}no{ENTER}", "X", "X", "", 0},
      {"{ENTER}Yes{ENTER}", "", "", "", 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.keys);
    pc::Settings settings;
    settings.keys = c.keys;
    Boot(settings);
    WriteConfig("C:\\PCB\\PCBOARD.SYS");
    ASSERT_EQ(RunDoorInit("DOOR.CFG LOCAL"), -1);
    EXPECT_EQ(callerRecord.callerName, c.name);
    EXPECT_EQ(callerRecord.firstName, c.first);
    EXPECT_EQ(callerRecord.lastName, c.last);
    EXPECT_EQ(callerRecord.graphics, c.graphics);
  }
}

TEST_F(Startup, LocalSessionTakesTheNodeOption) {
  WriteConfig("C:\\PCB\\PCBOARD.SYS");
  // The option replaces the node number 1 that a local session has without it.
  ASSERT_EQ(RunDoorInit("DOOR.CFG LOCAL -N 7"), -1);
  EXPECT_EQ(callerRecord.nodeNumber, 7);
}

TEST_F(Startup, FileSharingSetsNetworkModeAndRetries) {
  // Loaded file sharing turns network mode on without the keyword. The keyword turns it on as
  // well, but the retry call is made only when sharing is loaded, so the third row has network
  // mode and no call.
  struct Case {
    bool share;
    const char* tail;
    bool network;
    size_t retryCalls;
  } cases[] = {
      {false, "DOOR.CFG LOCAL", false, 0},
      {true, "DOOR.CFG LOCAL", true, 1},
      {false, "DOOR.CFG LOCAL NETWORK", true, 0},
      {true, "DOOR.CFG LOCAL NETWORK", true, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.tail);
    pc::Settings settings;
    settings.share = c.share;
    Boot(settings);
    WriteConfig("C:\\PCB\\PCBOARD.SYS");
    EXPECT_EQ(ShareLoaded(), c.share);
    ASSERT_EQ(RunDoorInit(c.tail), -1);
    EXPECT_EQ(doorSession.networkMode, c.network);
    // An assertion, since element 0 is read below.
    ASSERT_EQ(watch.shareRetries.size(), c.retryCalls);
    if (c.retryCalls) {
      EXPECT_EQ(watch.shareRetries[0].first, 5) << "retries";
      EXPECT_EQ(watch.shareRetries[0].second, 2) << "delay";
    }
  }
}

TEST_F(Startup, NoMultitaskerOnThisMachine) {
  EXPECT_FALSE(MultitaskerPresent());
  // With no multitasker there is no buffer, and the answer is 0. Neither this call nor the next
  // asks DOS again.
  EXPECT_EQ(MultitaskerVideoBuffer(), 0);
  EXPECT_FALSE(MultitaskerPresent());
  EXPECT_EQ(watch.multitaskerQuestions, 1) << "the answer is remembered";
}

TEST_F(Startup, DesqviewVersionAndVideoBuffer) {
  // The high byte is the major version and the low byte the minor: 0208h gives 2 * 100 + 8 = 208.
  // The value 0002h is a special case, read as version 2.00 and not as 0.02.
  const std::pair<uint16_t, int> versions[] = {{0x0208, 208}, {0x0002, 200}, {0x0100, 100}};
  for (const auto& [bx, version] : versions) {
    // Booting again forgets the remembered version, so every row asks once more; it also clears
    // watch, which is why the pretence is set up after it.
    Boot(pc::Settings());
    watch.desqview = true;
    watch.desqviewBx = bx;
    watch.desqviewBuffer = 0x9000;
    EXPECT_EQ(MultitaskerVersion(), version);
    // The second call must give the same number without another question, as the count of 1 below
    // confirms.
    EXPECT_EQ(MultitaskerVersion(), version);
    EXPECT_EQ(watch.multitaskerQuestions, 1);
    EXPECT_EQ(MultitaskerVideoBuffer(), 0x9000);
  }
}

TEST_F(Startup, DesqviewBufferTakesTheWindows) {
  // Set on the machine that SetUp booted. Another Boot here would clear it.
  watch.desqview = true;
  watch.desqviewBx = 0x0208;
  watch.desqviewBuffer = 0x9000;
  WriteConfig("C:\\PCB\\PCBOARD.SYS");
  // The file name does not match the one written, so DoorInit stops with the "Configuration file"
  // message, whose C is looked for in the buffer below.
  EXPECT_EQ(RunDoorInit("NOSUCH.CFG"), kExitBadSetup);
  EXPECT_EQ(doorSession.videoSegment, 0x9000);
  EXPECT_EQ(pc::Peek(0x9000, 0), 'C') << "the message went to the multitasker's buffer";
  // The ordinary colour screen stays blank, so the message was not written to both places.
  EXPECT_EQ(RowText(1), "");
}

TEST_F(Startup, MonochromeVideoSegment) {
  pc::Settings settings;
  // The display type is a machine setting and takes effect with the next Boot, hence the second
  // one after SetUp.
  settings.mono = true;
  Boot(settings);
  WriteConfig("C:\\PCB\\PCBOARD.SYS");
  ASSERT_EQ(RunDoorInit("DOOR.CFG LOCAL"), -1);
  EXPECT_EQ(doorSession.videoSegment, pc::kMonoVideoSegment);
  // P is the first letter of "Please enter your full complete name", the first thing a local
  // session writes.
  EXPECT_EQ(pc::Peek(pc::kMonoVideoSegment, 0), 'P');
}

TEST_F(Startup, FileExistsTable) {
  WriteFile("PLAIN.TXT", "x");
  WriteFile(".hidden", "x");
  std::filesystem::create_directory(directory_ + "/SUB");
  WriteFile("SUB/Inner.Dat", "x");
  // Case is ignored and a backslash separates directories, as in DOS. A directory counts as
  // existing, and so does a name that begins with a dot. An empty path does not, nor does a file
  // in a directory that is not there.
  const std::pair<const char*, bool> cases[] = {
      {"PLAIN.TXT", true},
      {"plain.txt", true},
      {"sub\\inner.dat", true},
      {"SUB", true},
      {".hidden", true},
      {"MISSING.TXT", false},
      {"SUB\\MISSING.DAT", false},
      {"NODIR\\PLAIN.TXT", false},
      {"", false},
  };
  for (const auto& [path, exists] : cases) EXPECT_EQ(FileExists(path), exists) << path;
}

TEST_F(Startup, ResetStateRestoresEveryRecord) {
  WriteConfig("C:\\PCB\\PCBOARD.SYS");
  // A full start fills the session, the caller record and the windows, so the reset has something
  // to undo in each of them.
  ASSERT_EQ(RunDoorInit("DOOR.CFG LOCAL NETWORK"), -1);
  // These two are changed by hand to values that differ from their defaults, 0 and 11.
  outputState.lineCount = 9;
  inputState.inputColour = 10;
  door::ResetState();
  // The default type is PCB14, not an empty string.
  EXPECT_EQ(doorSession.dropFileType, "PCB14");
  EXPECT_EQ(doorSession.boardName, "");
  EXPECT_FALSE(doorSession.networkMode);
  // -1 means not asked yet; the next query puts the question to DOS again.
  EXPECT_EQ(doorSession.multitaskerVersion, -1);
  EXPECT_EQ(callerRecord.connectSpeed, 0);
  EXPECT_EQ(callerRecord.callerName, "");
  EXPECT_EQ(outputState.lineCount, 0);
  EXPECT_EQ(inputState.inputColour, 11);
  // The reset drops the windows too, so a window has to be set up again before anything is written
  // to it.
  EXPECT_EQ(WinWrite(kMainWindow, "x"), kWinUndefined);
}

}  // namespace
