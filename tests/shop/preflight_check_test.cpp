// The pre-flight check on a copy of the demo shop: its findings for the
// demo as shipped, for each fault a sysop can make (and the drop files of
// every kind), the door's own words for what stops its start-up, and a
// folder left exactly as it was.
#include "shop/preflight_check.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <map>

#include "door/door_init.h"
#include "door/door_state.h"
#include "pc/machine.h"
#include "shop/shop_state.h"
#include "tests/test_machine.h"
#include "tests/test_support.h"

namespace {

namespace fs = std::filesystem;
using testsupport::ReadFile;
using testsupport::WriteFile;

// The tests use bare file names, so they rely on the scratch directory being the current one.
// Every check goes through a freshly booted machine, and the folder can be refilled in the middle
// of a test to keep one case's changes out of the next.
class PreflightCheck : public ::testing::Test {
 protected:
  void SetUp() override { CopyDemo(); }

  // The demo shop alone in the folder.
  void CopyDemo() {
    for (const fs::directory_entry& entry : fs::directory_iterator(scratch_.path())) {
      // A case may leave an entry with rights taken away, such as ORDERS.TXT at 0444, so the
      // owner's rights are added back before the removal.
      fs::permissions(entry.path(), fs::perms::owner_all, fs::perm_options::add);
      fs::remove_all(entry.path());
    }
    for (const fs::directory_entry& entry :
         fs::directory_iterator(fs::path(SHOPWICK_SOURCE_DIR) / "demo")) {
      const std::string name = entry.path().filename().string();
      // The build file and the sources in the demo folder are no part of the shop. copy_file
      // without options fails on a name that exists, which is why the folder is emptied first.
      if (name != "CMakeLists.txt" && !name.ends_with(".cpp")) fs::copy_file(entry.path(), name);
    }
  }
  // The demo's configuration with lines 13 and 14.
  static void Configure(const std::string& ordersFile, const std::string& command = "") {
    WriteFile("DEMO.CFG", ReadFile(SHOPWICK_SOURCE_DIR "/demo/DEMO.CFG") + ordersFile + "\r\n" +
                              command + "\r\n");
  }
  // Door and shop keep their state in globals, so both are reset; otherwise settings read by one
  // check would still be there in the next.
  static void Boot() {
    pc::Settings settings;
    settings.display = "none";
    testsupport::BootTestMachine(settings);
    door::ResetState();
    shop::ResetState();
  }
  // Every file's name and bytes.
  std::map<std::string, std::string> Folder() {
    std::map<std::string, std::string> files;
    // Folders are entered with empty contents, so a folder that appears or vanishes shows up as
    // well as a changed file. The map sorts by path, which makes two snapshots comparable whatever
    // order the directory is read in.
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(scratch_.path()))
      files[entry.path().string()] = entry.is_regular_file() ? ReadFile(entry.path()) : "";
    return files;
  }
  // The check's lines, checking that it changed nothing.
  std::vector<std::string> Check(const std::string& tail, bool* works = nullptr) {
    Boot();
    // The snapshot is taken after Boot, so a difference can come only from the check itself.
    const auto before = Folder();
    const shop::PreflightReport report = shop::PreflightCheck(tail);
    EXPECT_EQ(report.usageError, "");
    EXPECT_EQ(Folder(), before) << "the check writes nothing";
    if (works) *works = shop::SessionWouldWork(report);
    return shop::PreflightLines(report);
  }

  // GoogleTest makes a new fixture object for each test, so each one gets its own directory, in
  // place before SetUp copies into it.
  testsupport::ScratchDirectory scratch_{"preflight"};
};

std::string Joined(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\n";
  return text;
}

// The whole list is compared, so an extra finding or a changed order fails too. No drop file is
// named on this command line, and the list has no line about one.
TEST_F(PreflightCheck, TheDemoShopWouldWork) {
  bool works = false;
  EXPECT_EQ(Check("DEMO.CFG", &works),
            (std::vector<std::string>{
                "ok: configuration DEMO.CFG: board The Lamplight BBS, sysop Sam Sysop, sales tax "
                "for callers in IL, the percentage asked, shipping 4.50",
                "ok: display file Welcome: WELCOME, and WELCOMEG for ANSI callers",
                "ok: display file Mainm: MAINM, and MAINMG for ANSI callers",
                "ok: help file SHOPWICK.HLP",
                "ok: ordering instructions ORDER.INF",
                "ok: store BOOKS: 12 index records (11 products), 18 data records; the store is "
                "sound",
                "ok: store LANTERNS: 48 index records (48 products), 144 data records; the store "
                "is sound",
                "ok: store TEAS: 8 index records (8 products), 10 data records; the store is sound",
                "note: no orders file (configuration line 13): orders are kept only in the "
                "callers' captures",
                "ok: log SHOPWICK.LOG: lines can be added (it is made with the first)",
                "verdict: a session would work",
            }));
  EXPECT_TRUE(works);
}

// One fault (or one thing worth knowing) each: the line that tells it, and
// whether a session would still work.
TEST_F(PreflightCheck, EachFaultHasItsLine) {
  // The ORDERS.NOT case writes this heading twice with a body line between and expects 2 orders:
  // headings are counted, not lines.
  const std::string order = "Order received 12-22-2026 10:04:31 on node 2 by JANE TESTER\r\n";
  // Findings that leave a session working are ok or note lines, the others are problem lines. As a
  // worked case, the 8 records of TEAS.IDX take 8 x 82 = 656 bytes; cut to 650, seven whole
  // records remain with 76 bytes over, so the size is refused.
  const struct Case {
    const char* what;
    // A std::function and not a plain function pointer, because the ORDERS.NOT case captures the
    // heading above.
    std::function<void()> prepare;
    const char* line;  // the start of the finding's line
    bool works;
    const char* tail = "DEMO.CFG";
  } cases[] = {
      {"a store without its data file", [] { fs::remove("LANTERNS.DAT"); },
       "problem: store LANTERNS: LANTERNS.DAT is missing; the door does not open the store", false},
      {"a damaged store", [] { fs::resize_file("TEAS.IDX", 650); },
       "problem: store TEAS: TEAS.IDX: 650 bytes is not a whole number of 82-byte records", false},
      {"many damaged products", [] { fs::resize_file("TEAS.DAT", 72); },
       "problem: store TEAS: the store is damaged (6 more findings); shopedit -check TEAS tells "
       "more",
       false},
      {"an empty store",
       [] {
         // Both files are there with no bytes in them, which has to be told apart from a store
         // that lacks one of its files.
         WriteFile("EMPTY.IDX", "");
         WriteFile("EMPTY.DAT", "");
       },
       "problem: store EMPTY: the store has no products; the door does not open it", false},
      {"a replace stopped before its commit", [] { WriteFile(".TEAS.DAT.NEW", "x"); },
       "note: store TEAS: a replace stopped before it was committed: the old store stands", true},
      {"a store no caller can type", [] { fs::copy_file("TEAS.IDX", "TEA-ROOM.IDX"); },
       "note: TEA-ROOM.IDX: no store a caller can reach", true},
      {"a store named as a command", [] { fs::copy_file("TEAS.IDX", "help.idx"); },
       "note: store HELP: the prompt takes HELP as its command", true},
      {"no menu", [] { fs::remove("MAINM"); },
       "problem: display file Mainm: not there; callers without ANSI see \"No Menu is "
       "Available!\" instead of the menu (only MAINMG is)",
       false},
      {"a menu that cannot be read",
       [] {
         // A folder in the file's place makes the read fail whatever rights the tests run with.
         // MAINM goes first, so that the folder is the only plain menu to be found.
         fs::remove("MAINM");
         fs::create_directory("Mainm");
       },
       "problem: display file Mainm: Mainm cannot be read (Access denied", false},
      {"no welcome",
       [] {
         fs::remove("WELCOME");
         fs::remove("WELCOMEG");
       },
       "note: display file Welcome: not there; no welcome screen is shown", true},
      {"the ANSI welcome alone", [] { fs::remove("WELCOME"); },
       "note: display file Welcome: not there; no welcome screen is shown (WELCOMEG alone is "
       "not)",
       true},
      {"no help file", [] { fs::remove("SHOPWICK.HLP"); },
       "note: help file SHOPWICK.HLP: not there; HELP shows \"Sorry, No help is Available\"", true},
      {"no ordering instructions", [] { fs::remove("ORDER.INF"); },
       "note: ordering instructions ORDER.INF: not there", true},
      {"an orders file to be made", [] { Configure("ORDERS.TXT"); },
       "ok: orders file ORDERS.TXT: orders can be added (it is made with the first)", true},
      {"a read-only orders file",
       [] {
         // The file has to be written before its rights are taken away. It is there but takes no
         // lines, unlike the case before, where an absent file is fine because the first order
         // makes it.
         Configure("ORDERS.TXT");
         WriteFile("ORDERS.TXT", "");
         chmod("ORDERS.TXT", 0444);
       },
       "problem: orders file ORDERS.TXT: Access denied (DOS error 5): ORDERS.TXT; orders would go "
       "to ORDERS.NOT",
       false},
      {"an orders file in no folder", [] { Configure("C:\\NODIR\\ORDERS.TXT"); },
       "problem: orders file C:\\NODIR\\ORDERS.TXT: Path not found (DOS error 3)", false},
      {"orders waiting in ORDERS.NOT", [&] { WriteFile("ORDERS.NOT", order + "x\r\n" + order); },
       "note: ORDERS.NOT: 2 orders waiting that the orders file could not take", true},
      {"ORDERS.NOT that cannot be written",
       [] {
         Configure("ORDERS.TXT");
         fs::create_directory("ORDERS.NOT");
       },
       "problem: ORDERS.NOT: Access denied (DOS error 5): ORDERS.NOT; an order the orders file "
       "cannot take would be lost",
       false},
      {"an order command found", [] { Configure("", "LANG=C cat > /dev/null"); },
       "ok: order command (configuration line 14): cat is /", true},
      {"an order command not found", [] { Configure("", "no-such-mailer -s \"an order\""); },
       "problem: order command (configuration line 14): no-such-mailer: not found along PATH",
       false},
      {"an order command that may not be run",
       [] {
         // The script is found by its path but has no execute right, a different finding from a
         // program that is not found along PATH.
         Configure("", "./MAILIT");
         WriteFile("MAILIT", "#!/bin/sh\n");
       },
       "problem: order command (configuration line 14): ./MAILIT may not be run", false},
      {"an order command the shell names", [] { Configure("", "$MAILER sysop"); },
       "note: order command (configuration line 14): the shell makes its program's name itself",
       true},
      {"a configuration short of the shop's lines",
       [] { WriteFile("SHORT.CFG", "DOOR.SYS\r\nBBS\r\nSam\r\nSysop\r\nSam\r\nShop\r\n"); },
       "problem: Input past end of file: configuration file ( SHORT.CFG ) has no line 7 (the "
       "shop needs lines 5 to 12)!",
       false, "SHORT.CFG"},
      {"no configuration", [] {}, "problem: Configuration file ( NONE.CFG ) not found!", false,
       "NONE.CFG"},
      {"no drop file", [] {}, "problem: drop file: Could not find ( node2/DOOR.SYS )!", false,
       "DEMO.CFG -D node2/DOOR.SYS"},
      {"a drop file of no kind", [] {},
       "problem: drop file: Drop file ( CALLER.TXT ) is of no kind", false,
       "DEMO.CFG -D CALLER.TXT"},
      {"a rate the port cannot take",
       [] {
         // The second line is the port's rate. 12345 reads as a number, so the drop file itself is
         // accepted and the fault comes out only when the rate is held against what a port can be
         // set to.
         WriteFile("DOOR.SYS", "COM1:\r\n12345\r\n8\r\n2\r\nN\r\n0\r\n0\r\n0\r\n0\r\nJANE\r\n");
       },
       "problem: drop file DOOR.SYS (DOORSYS): the port cannot be opened at 12345 bit/s", false,
       "DEMO.CFG -D DOOR.SYS"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CopyDemo();
    c.prepare();
    // Starts as the opposite of the expected answer, so a check that left it unset would fail.
    bool works = !c.works;
    const std::vector<std::string> lines = Check(c.tail, &works);
    bool found = false;
    // rfind from position 0 tests for a prefix; the finding may stand anywhere in the list, since
    // the other findings of the demo shop surround it.
    for (const std::string& line : lines) found = found || line.rfind(c.line, 0) == 0;
    EXPECT_TRUE(found) << c.line << "\n" << Joined(lines);
    EXPECT_EQ(works, c.works) << Joined(lines);
    // The verdict must be the last line. The two wordings part after "would ", so neither can pass
    // as the start of the other.
    EXPECT_EQ(
        lines.back().rfind(
            c.works ? "verdict: a session would work" : "verdict: a session would not work", 0),
        0u);
  }
}

// What the door takes from a drop file of each kind, through its own
// readers, with no port opened.
TEST_F(PreflightCheck, ADropFileOfEachKindIsReadAsTheDoorReadsIt) {
  // PCBOARD.SYS is a binary record with fields at fixed offsets, so it is built by overwriting
  // spaces in place. Each replacement has the length of what it replaces; a longer or shorter one
  // would shift the fields behind it.
  std::string pcboard(128, ' ');
  pcboard.replace(0, 8, "-1 0-1 0");
  pcboard.replace(11, 1, "Y");
  pcboard.replace(13, 5, "2400 ");
  pcboard.replace(84, 13, "JOHN Q PUBLIC");
  // These are byte values, not digits: 45 with a zero byte after it comes out as 45 minutes left,
  // and 3 as node 3. Only the port is a character, '1' for COM1.
  pcboard[109] = 45, pcboard[110] = 0, pcboard[111] = 3, pcboard[125] = '1';
  const struct Case {
    const char* file;
    // A std::string, because the PCBoard record contains a zero byte at which a C string would
    // end.
    std::string bytes;
    const char* line;
  } cases[] = {
      {"DOOR.SYS",
       "COM2:\r\n38400\r\n8\r\n2\r\nN\r\n0\r\n0\r\n0\r\n0\r\nJANE TESTER\r\nSpringfield\r\n555\r\n"
       "555\r\nPW\r\n20\r\n5\r\n12/21/26\r\n3600\r\n60\r\nGR\r\n",
       "drop file DOOR.SYS (DOORSYS): caller JANE TESTER, node 2, 60 minutes left, ANSI, COM2 at "
       "38400 bit/s"},
      {"door32.sys",
       "2\r\n7\r\n115200\r\nSynchronet\r\n12\r\nJane Tester\r\njane\r\n50\r\n60\r\n0\r\n4\r\n",
       "drop file door32.sys (DOOR32): caller Jane Tester, node 4, 60 minutes left, plain text, "
       "COM1 at 38400 bit/s on the board's handle 7 (a telnet socket)"},
      {"PCBOARD.SYS", pcboard,
       "drop file PCBOARD.SYS (PCB14): caller JOHN Q PUBLIC, node 3, 45 minutes left, ANSI, COM1 "
       "at 2400 bit/s"},
      {"CALLINFO.BBS",
       "JOHN SMITH\r\n1\r\nDALLAS, TX\r\n100\r\n30\r\nMONO\r\nPW\r\n2.5\r\n11\r\n10:00\r\n11:00\r\n"
       "T\r\n13\r\n14\r\n15\r\n16\r\n555\r\n12-21-26\r\nEXPERT\r\nT5\r\nT10A\r\n22\r\n23\r\n24\r\n"
       "25\r\n26\r\n8\r\nREMOTE\r\nCOM2\r\n",
       "drop file CALLINFO.BBS (WILDCAT): caller JOHN SMITH, node 1, 30 minutes left, plain text, "
       "COM2 at 300 bit/s"},
      {"DORINFO1.DEF",
       "MY BBS\r\nSAM\r\nSYSOP\r\nCOM1\r\n0 BAUD,N,8,1\r\n 0\r\nJOHN\r\nSMITH\r\nSEATTLE\r\n1\r\n"
       "50\r\n40\r\n",
       "drop file DORINFO1.DEF (RBBS): caller JOHN SMITH, node 1, 40 minutes left, ANSI, a local "
       "session"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    CopyDemo();
    WriteFile(c.file, c.bytes);
    bool works = false;
    const std::vector<std::string> lines = Check(std::string("DEMO.CFG -D ") + c.file, &works);
    // The drop file's finding comes last before the verdict, hence the second line from the end.
    // The match is exact, so a wrong caller, node, time or rate fails. In DORINFO1.DEF the rate is
    // 0 BAUD, which makes it a local session although COM1 is named.
    EXPECT_EQ(lines[lines.size() - 2], std::string("ok: ") + c.line) << Joined(lines);
    EXPECT_TRUE(works);
  }
}

// What stops the door's start-up is told in the door's own words.
TEST_F(PreflightCheck, StartUpFaultsInTheDoorsOwnWords) {
  // Three lines, one short of the four that the door reads for itself before the shop's lines.
  WriteFile("THREE.CFG", "DOOR.SYS\r\nBBS\r\nSam\r\n");
  fs::create_directory("FOLDER.CFG");
  for (const char* tail : {"NONE.CFG", "THREE.CFG", "FOLDER.CFG", "DEMO.CFG -D node2/DOOR.SYS"}) {
    SCOPED_TRACE(tail);
    Boot();
    // The log is removed so that the events read below belong to this command line alone.
    fs::remove("SHOPWICK.LOG");
    testing::internal::CaptureStderr();
    // DoorInit ends the program on these faults, so its exit is caught; the message is then taken
    // from the sysop's log.
    EXPECT_NE(testsupport::ExitCodeOf([&] { door::DoorInit(tail); }), 0);
    testing::internal::GetCapturedStderr();
    std::string told;
    for (const std::string& event : testsupport::SysopLogEvents())
      if (told.empty() && event.rfind("Start-up: ", 0) == 0) told = event.substr(10);
    // Removed again so that the check meets the folder as the door's start-up did, without the log
    // that start-up wrote.
    fs::remove("SHOPWICK.LOG");
    // An empty text would be found in any string, so the search below would pass without proving
    // anything.
    ASSERT_FALSE(told.empty());
    const std::string lines = Joined(Check(tail));
    EXPECT_NE(lines.find(told), std::string::npos) << told << "\n" << lines;
  }
}

// PreflightCheck is called directly because Check expects an empty usage error. The refused lines
// include an empty one, -N with something that is no number, and an option that is not known.
TEST_F(PreflightCheck, ACommandLineTheDoorWouldRefuseIsNotUnderstood) {
  for (const char* tail : {"", "LOCAL", "DEMO.CFG -N x", "DEMO.CFG -X"}) {
    Boot();
    EXPECT_NE(shop::PreflightCheck(tail).usageError, "") << tail;
  }
}

}  // namespace
