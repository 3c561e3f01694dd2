// The five drop-file readers, each on files built here: what lands in the
// caller record, whether and how the port is opened, and the session clock.
#include "door/drop_file_readers.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstring>
#include <functional>
#include <vector>

#include "door/caller_record.h"
#include "door/door_state.h"
#include "door/startup_failure.h"
#include "pc/line_choice.h"
#include "pc/ports.h"
#include "serial/com_driver.h"
#include "tests/door/door_test_session.h"
#include "tests/serial/memory_line.h"
#include "tests/uart_divisor.h"

using namespace serial;
using namespace door;

namespace {

// A binary PCBOARD.SYS record.
struct Pcb {
  // The record starts as 128 blanks, not zeros, so a text field no test sets reads as empty, while
  // an unset Word would read 2020h, or 8224. The numeric fields a reader takes therefore have to
  // be set in the base records.
  std::string bytes = std::string(128, ' ');
  // Overwrites in place and pads nothing: a shorter text leaves the tail of the longer one before
  // it, so callers add the blanks themselves. The text has to end within the 128 bytes, or
  // replace() makes the record longer. Returns the record so that calls chain.
  Pcb& Put(size_t offset, const std::string& text) {
    bytes.replace(offset, text.size(), text);
    return *this;
  }
  // Low byte first, as the PC stores an integer: 1500 is 05DCh, so Word(63, 1500) puts DCh at 63
  // and 05h at 64.
  Pcb& Word(size_t offset, int16_t value) {
    bytes[offset] = static_cast<char>(value & 0xFF);
    bytes[offset + 1] = static_cast<char>((value >> 8) & 0xFF);
    return *this;
  }
  Pcb& Byte(size_t offset, uint8_t value) {
    bytes[offset] = static_cast<char>(value);
    return *this;
  }
  // A four-byte IEEE single, low byte first. Shifting the bits out keeps the layout the same on
  // any host: 3600 is 45610000h and goes down as 00 00 61 45.
  Pcb& Single(size_t offset, float value) {
    uint32_t bits = std::bit_cast<uint32_t>(value);
    for (size_t i = 0; i < 4; ++i) bytes[offset + i] = static_cast<char>(bits >> (8 * i) & 0xFF);
    return *this;
  }
};

// The base record for the PCB14 tests. The first eight bytes are four two-character flags: "-1", "
// 0", "-1", " 0". Minutes stand at 109 as a word and the node at 111 as a byte. The port digit at
// 125 is the last field, which is why 126 bytes are enough for this reader.
Pcb Pcb14() {
  return Pcb{}
      .Put(0, "-1 0-1 0")
      .Put(8, " ")
      .Put(11, "Y")
      .Put(13, "2400 ")
      .Put(40, "SECRET      ")
      .Word(63, 1500)
      .Put(84, "JOHN Q PUBLIC")
      .Word(109, 45)
      .Byte(111, 3)
      .Put(125, "1");
}

// The older layout: the speed has four characters at 10 and the name follows directly at 14. The
// time is a single at 76 holding seconds, so 3600 is 60 minutes, and it ends at byte 79, which
// makes 80 bytes the least this reader takes. No field names the port; the drop-file type does.
Pcb Pcb12() {
  return Pcb{}
      .Put(0, "-1-1 0 0")
      .Put(8, "  ")
      .Put(10, "2400")
      .Put(14, "MARY SMITH")
      .Single(76, 3600);
}

// Every line ends in CR LF, the last one too. `count` keeps just the first lines, which is how the
// truncation test cuts a file short; the default keeps them all.
std::string TextFile(const std::vector<std::string>& lines, size_t count = SIZE_MAX) {
  std::string text;
  for (size_t i = 0; i < lines.size() && i < count; ++i) text += lines[i] + "\r\n";
  return text;
}

// A whole DOOR.SYS of 31 lines. The tests change lines by index from 0, so item 5 of the file is
// l[4]. The values mostly differ from one another, so a reader that is one line off shows up in
// the checks. The time appears twice, as 3600 seconds and as 60 minutes.
std::vector<std::string> DoorSysLines() {
  return {"COM2:",
          "2400",
          "8",
          "2",
          "N",
          "-1",
          "0",
          "-1",
          "0",
          "JANE DOE",
          "SPRINGFIELD, IL",
          "555-123-4567",
          "555-765-4321",
          "PASSWORD",
          "110",
          "42",
          "12/21/26",
          "3600",
          "60",
          "GR",
          "999",
          "Y",
          "ABCDE",
          "7",
          "12/31/99",
          "1.5",
          "DEF",
          "3",
          "4",
          "123456",
          "9999999"};
}

// A whole CALLINFO.BBS of 29 lines. The second is a speed code, not a rate: "0" stands for 2400.
// REMOTE or LOCAL is at index 27 and the port comes last at index 28, so a file cut anywhere
// before its end loses the port.
std::vector<std::string> CallInfoLines() {
  return {"JOHN SMITH", "0",        "DALLAS, TX", "100",    "30",   "COLOR", "PW",    "2.5",
          "11",         "10:00",    "11:00",      "TEXT50", "13",   "14.25", "15000", "16000",
          "555-1212",   "12-21-26", "EXPERT",     "T5",     "T10A", "22",    "23",    "24",
          "25",         "26",       "8",          "REMOTE", "COM1"};
}

// The caller's first and last names have a line each here, and the reader joins them. Speed and
// format share line five, index 4; graphics, security and minutes are the last three lines.
std::vector<std::string> DorInfoLines() {
  return {"MY BBS",      "SAM", "SYSOP", "COM1", "2400 BAUD,N,8,1", " 0", "JOHN", "SMITH",
          "SEATTLE, WA", "1",   "50",    "40"};
}

class DropFileReaders : public doortest::DoorTest {
 protected:
  // A machine as start-up leaves it: UARTs on COM1 and COM2, the
  // configuration read, the caller record empty.
  void Fresh(const std::string& dropFile, const std::string& type, const std::string& bytes) {
    Boot();  // the session's line is COM1's UART
    // The table tests call this once per case within one test. Without the reset, a field the
    // reader skips would still hold the value of the case before and could pass its check.
    callerRecord = CallerRecord{};
    // A new line in place of the old one, so the registers hold nothing a former case programmed;
    // ExpectNoPortOpened depends on that. 2F8h with IRQ 3 is COM2's standard place.
    com2 = {};
    com2.Attach(0x2F8, 3);
    doorSession.dropFilePath = dropFile;
    doorSession.dropFileType = type;
    // The two halves ExpectClockStarted looks for as "SAM SYSOP", which shows that the reader
    // joined them.
    doorSession.sysopFirstName = "SAM";
    doorSession.sysopLastName = "SYSOP";
    // Any colour but 7 would do: ExpectClockStarted wants 7 afterwards, so the check passes just
    // when the reader has set it.
    outputState.currentFg = 3;
    WriteFile(dropFile, bytes);
  }
  static uint16_t Divisor(uint16_t base) { return testsupport::UartDivisor(base); }
  // The UART at `base` as the driver programmed it, or untouched.
  static void ExpectOpened(uint16_t base, uint16_t divisor, uint8_t lcr) {
    // The modem control register. 0Bh is DTR, RTS and OUT2, the last of which lets the UART's
    // interrupt through on a PC; a UART nobody has opened reads 03h in these tests.
    EXPECT_EQ(pc::inp(base + 4), 0x0B) << std::hex << base;
    // The divisor is 115200 over the rate, so 2400 gives 48 and 9600 gives 12.
    EXPECT_EQ(Divisor(base), divisor) << std::hex << base;
    // The line control register: 03h is 8 data bits, no parity, one stop bit; 1Ah is 7 data bits,
    // even parity, one stop bit.
    EXPECT_EQ(pc::inp(base + 3), lcr) << std::hex << base;
  }
  // Looks at the modem control registers of both COM1 and COM2, so a port opened by mistake is
  // caught on either. 03h lacks the OUT2 bit that an opened port has.
  static void ExpectNoPortOpened() {
    EXPECT_EQ(pc::inp(0x3FC), 0x03);
    EXPECT_EQ(pc::inp(0x2FC), 0x03);
  }
  // For readers that ran to their end. The deadline counts minutes from midnight and the test
  // clock stands at noon, minute 720: 45 minutes allowed gives 765, or 12:45.
  static void ExpectClockStarted(int minutes) {
    EXPECT_EQ(callerRecord.timeAllowed, minutes);
    EXPECT_EQ(callerRecord.sessionDeadline, 720 + minutes);
    EXPECT_EQ(callerRecord.startTime, "12:00");
    EXPECT_EQ(outputState.currentFg, 7);
    EXPECT_EQ(doorSession.sysopFullName, "SAM SYSOP");
  }

  serialtest::MemoryLine& com1 = line_;
  serialtest::MemoryLine com2;
};

TEST_F(DropFileReaders, PcBoard14) {
  Fresh("PCBOARD.SYS", "PCB14", Pcb14().bytes);
  // The two arguments carry the port options, in the form "IRQ=3" and "ADDR=&H2E8";
  // MovedAndHighPortsTakeNoCallerLine is the test that exercises them.
  ReadPcbSys14("", "");
  const CallerRecord& c = callerRecord;
  EXPECT_EQ(c.displayFlag, -1);
  EXPECT_EQ(c.printerFlag, 0);
  EXPECT_EQ(c.pageBell, -1);
  EXPECT_EQ(c.callerAlarm, 0);
  EXPECT_EQ(c.sysopNext, 0);
  EXPECT_EQ(c.exitAfterCall, 0);
  EXPECT_EQ(c.graphics, 1);
  EXPECT_EQ(c.connectSpeed, 2400);
  // The password keeps its blanks up to the field's width of 12, while the caller's name below
  // comes out trimmed.
  EXPECT_EQ(c.password, "SECRET      ");
  EXPECT_EQ(c.byteLimit, 1500);
  EXPECT_EQ(c.callerName, "JOHN Q PUBLIC");
  // The name splits at its first blank, so everything after "JOHN", middle initial included, is
  // the last name.
  EXPECT_EQ(c.firstName, "JOHN");
  EXPECT_EQ(c.lastName, "Q PUBLIC");
  EXPECT_EQ(c.nodeNumber, 3);
  // Put together from the one character at 125, here "1", between "COM" and ":".
  EXPECT_EQ(c.comName, "COM1:");
  EXPECT_EQ(c.comPort, 1);
  EXPECT_EQ(c.dataBits, 8);
  ExpectClockStarted(45);
  ExpectOpened(0x3F8, 48, 0x03);
}

// One row of a PCBoard table: `change` edits a fresh base record before the read, and `check`
// looks at the globals and the UARTs after it. A check covers what its change should affect; the
// plain tests cover the rest.
struct Variation {
  const char* what;
  std::function<void(Pcb&)> change;
  std::function<void()> check;
};

TEST_F(DropFileReaders, PcBoard14Variations) {
  // A connect speed of 1 is the caller record's mark for a local session, and no port is opened
  // then. It comes from LOCAL in the speed field, and also from port "0" or a blank port even
  // though the base record still says 2400. The N and X cases each check the other flag too, since
  // one character sets both.
  const Variation cases[] = {
      {"LOCAL at 18 with a zero at 13", [](Pcb& p) { p.Put(13, "0    ").Put(18, "LOCAL"); },
       [] {
         EXPECT_EQ(callerRecord.connectSpeed, 1);
         ExpectNoPortOpened();
       }},
      {"speed 0 at 13 takes the one at 18", [](Pcb& p) { p.Put(13, "0    ").Put(18, "9600 "); },
       [] {
         EXPECT_EQ(callerRecord.connectSpeed, 9600);
         ExpectOpened(0x3F8, 12, 0x03);
       }},
      {"graphics 7: no ANSI, 7 data bits, even parity", [](Pcb& p) { p.Put(11, "7"); },
       [] {
         // The "7" at offset 11 does two jobs: it turns graphics off and sets the line format,
         // which is why the register below is 1Ah and not 03h.
         EXPECT_EQ(callerRecord.graphics, 0);
         EXPECT_EQ(callerRecord.dataBits, 7);
         ExpectOpened(0x3F8, 48, 0x1A);
       }},
      {"no graphics", [](Pcb& p) { p.Put(11, "N"); }, [] { EXPECT_EQ(callerRecord.graphics, 0); }},
      {"sysop next", [](Pcb& p) { p.Put(8, "N"); },
       [] {
         EXPECT_EQ(callerRecord.sysopNext, -1);
         EXPECT_EQ(callerRecord.exitAfterCall, 0);
       }},
      {"exit after call", [](Pcb& p) { p.Put(8, "X"); },
       [] {
         EXPECT_EQ(callerRecord.exitAfterCall, -1);
         EXPECT_EQ(callerRecord.sysopNext, 0);
       }},
      {"COM2", [](Pcb& p) { p.Put(125, "2"); },
       [] {
         EXPECT_EQ(callerRecord.comPort, 2);
         ExpectOpened(0x2F8, 48, 0x03);
       }},
      {"COM0: is local", [](Pcb& p) { p.Put(125, "0"); },
       [] {
         EXPECT_EQ(callerRecord.connectSpeed, 1);
         EXPECT_EQ(callerRecord.comPort, 0);
         ExpectNoPortOpened();
       }},
      {"COM : is local", [](Pcb& p) { p.Put(125, " "); },
       [] {
         EXPECT_EQ(callerRecord.comName, "COM :");
         EXPECT_EQ(callerRecord.connectSpeed, 1);
         ExpectNoPortOpened();
       }},
      {"a name without a blank", [](Pcb& p) { p.Put(84, "SYSOP                    "); },
       [] {
         // The new name is padded with blanks to cover all of "JOHN Q PUBLIC"; with no blank
         // inside it, the whole of it is the first name.
         EXPECT_EQ(callerRecord.firstName, "SYSOP");
         EXPECT_EQ(callerRecord.lastName, "");
       }},
  };
  for (const Variation& v : cases) {
    SCOPED_TRACE(v.what);
    // A new copy for each case, so changes do not add up from one to the next. Fresh then puts the
    // machine back, which the checks for an unopened port rely on.
    Pcb pcb = Pcb14();
    v.change(pcb);
    Fresh("PCBOARD.SYS", "PCB14", pcb.bytes);
    ReadPcbSys14("", "");
    v.check();
  }
}

TEST_F(DropFileReaders, PcBoard12) {
  // The local case writes "LOCA" because the field has four characters and the name starts right
  // after it. In the time case 3599.5 seconds are 59.99 minutes, which must come out as 59: the
  // fraction is dropped, not rounded.
  const Variation cases[] = {
      {"plain", [](Pcb&) {},
       [] {
         const CallerRecord& c = callerRecord;
         EXPECT_EQ(c.displayFlag, -1);
         EXPECT_EQ(c.printerFlag, -1);
         EXPECT_EQ(c.pageBell, 0);
         EXPECT_EQ(c.connectSpeed, 2400);
         EXPECT_EQ(c.callerName, "MARY SMITH");
         EXPECT_EQ(c.firstName, "MARY");
         EXPECT_EQ(c.lastName, "SMITH");
         EXPECT_EQ(c.comName, "COM1:");
         EXPECT_EQ(c.comPort, 1);
         EXPECT_EQ(c.graphics, 0);
         // Pcb12 sets no node, and the reader leaves the emptied record's 0 in place.
         EXPECT_EQ(c.nodeNumber, 0);
         EXPECT_EQ(c.sysopNext, 0);
         ExpectClockStarted(60);
         ExpectOpened(0x3F8, 48, 0x03);
       }},
      {"N switch in the two-character field", [](Pcb& p) { p.Put(8, "N "); },
       [] { EXPECT_EQ(callerRecord.sysopNext, -1); }},
      {"X switch", [](Pcb& p) { p.Put(8, "X "); },
       [] { EXPECT_EQ(callerRecord.exitAfterCall, -1); }},
      {"graphics", [](Pcb& p) { p.Put(56, "Y "); }, [] { EXPECT_EQ(callerRecord.graphics, 1); }},
      {"local", [](Pcb& p) { p.Put(10, "LOCA"); },
       [] {
         EXPECT_EQ(callerRecord.connectSpeed, 1);
         ExpectNoPortOpened();
       }},
      {"time: whole minutes of the seconds", [](Pcb& p) { p.Single(76, 3599.5f); },
       [] { EXPECT_EQ(callerRecord.timeAllowed, 59); }},
  };
  for (const Variation& v : cases) {
    SCOPED_TRACE(v.what);
    Pcb pcb = Pcb12();
    v.change(pcb);
    Fresh("PCBOARD.SYS", "PCB121", pcb.bytes);
    ReadPcbSys12("", "");
    v.check();
  }
  // The same bytes under another type: the last digit of PCB121 or PCB122 is the port, so only the
  // type moves the caller to COM2.
  Fresh("PCBOARD.SYS", "PCB122", Pcb12().bytes);
  ReadPcbSys12("", "");
  EXPECT_EQ(callerRecord.comName, "COM2:");
  EXPECT_EQ(callerRecord.comPort, 2);
  ExpectOpened(0x2F8, 48, 0x03);
}

// A PCBOARD.SYS that ends before the last field the door reads is no
// board's file: refused as unreadable and left as it was, so the write-back
// never pads it out. One that holds every field, short of a whole record,
// is read.
TEST_F(DropFileReaders, PcBoardFileShorterThanItsFieldsIsRefusedAndLeftAlone) {
  struct Case {
    const char* type;
    size_t length;
    bool read;
  };
  // The lengths stand on both sides of each limit. PCB14's last field is the byte at 125, so 125
  // bytes miss it and 126 hold it; PCB12's time takes bytes 76 to 79, so 79 bytes cut it and 80 do
  // not. The shorter lengths end inside or before earlier fields.
  const Case cases[] = {
      {"PCB14", 0, false},   {"PCB14", 21, false},  {"PCB14", 34, false}, {"PCB14", 123, false},
      {"PCB14", 125, false}, {"PCB14", 126, true},  {"PCB14", 128, true}, {"PCB121", 21, false},
      {"PCB121", 34, false}, {"PCB121", 79, false}, {"PCB121", 80, true},
  };
  for (const Case& c : cases) {
    const bool pcb14 = std::string(c.type) == "PCB14";
    SCOPED_TRACE(std::string(c.type) + ", " + std::to_string(c.length) + " bytes");
    const std::string bytes = (pcb14 ? Pcb14() : Pcb12()).bytes.substr(0, c.length);
    Fresh("PCBOARD.SYS", c.type, bytes);
    // Picks the reader by type, in a form that can be called directly or handed to ExitCodeOf,
    // which turns the program's end into a value to compare.
    auto read = [&] { pcb14 ? ReadPcbSys14("", "") : ReadPcbSys12("", ""); };
    if (c.read) {
      read();
      // The name is enough to show that the record was really read and not just let through.
      EXPECT_EQ(callerRecord.callerName, pcb14 ? "JOHN Q PUBLIC" : "MARY SMITH");
      continue;
    }
    EXPECT_EQ(ExitCodeOf(read), kExitNoDropFile);
    // The message gives the length found and the length needed, so both are spelled out for each
    // case.
    EXPECT_EQ(Row(1), "Could not read ( PCBOARD.SYS ): too short (" + std::to_string(c.length) +
                          " bytes; PCBoard " + (pcb14 ? "14 needs 126)" : "12 needs 80)"));
    EXPECT_EQ(testsupport::ReadFile("PCBOARD.SYS"), bytes);
    // The length is checked before any port is touched, so a refusal leaves both UARTs as they
    // were.
    ExpectNoPortOpened();
  }
}

TEST_F(DropFileReaders, DoorSys) {
  Fresh("DOOR.SYS", "DOORSYS", TextFile(DoorSysLines()));
  ReadDoorSys("", "");
  const CallerRecord& c = callerRecord;
  EXPECT_EQ(c.comPort, 2);
  EXPECT_EQ(c.connectSpeed, 2400);
  EXPECT_EQ(c.dataBits, 8);
  EXPECT_EQ(c.nodeNumber, 2);
  EXPECT_EQ(c.displayFlag, -1);
  EXPECT_EQ(c.printerFlag, 0);
  EXPECT_EQ(c.pageBell, -1);
  EXPECT_EQ(c.callerAlarm, 0);
  EXPECT_EQ(c.callerName, "JANE DOE");
  EXPECT_EQ(c.firstName, "JANE");
  EXPECT_EQ(c.lastName, "DOE");
  // Texts from this format are blank-filled to fixed widths, 24 for the city and 13 for each phone
  // number, so the expected values carry their trailing blanks.
  EXPECT_EQ(c.city, FixedText("SPRINGFIELD, IL", 24)) << "a whole line, comma and all";
  EXPECT_EQ(c.homePhone, "555-123-4567 ");
  EXPECT_EQ(c.dataPhone, "555-765-4321 ");
  EXPECT_EQ(c.password, "PASSWORD    ");
  EXPECT_EQ(c.security, 110);
  EXPECT_EQ(c.timesOn, 42);
  EXPECT_EQ(c.lastDateOn, FixedText("12/21/26", 20));
  EXPECT_EQ(c.graphics, 1);
  EXPECT_EQ(c.carriedNumber1, 999);
  EXPECT_EQ(c.expertFlag, "Y");
  EXPECT_EQ(c.carriedText50, FixedText("ABCDE", 50));
  EXPECT_EQ(c.carriedNumber2, 7);
  EXPECT_EQ(c.carriedText10b, "12/31/99  ");
  EXPECT_FLOAT_EQ(c.carriedReal, 1.5f);
  EXPECT_EQ(c.carriedText5, "DEF  ");
  EXPECT_EQ(c.upFiles, 3);
  EXPECT_EQ(c.downFiles, 4);
  EXPECT_EQ(c.downBytes, 123456);
  // Too large for 16 bits, as is the 123456 above, so this also shows that the byte counts are
  // kept in wider fields.
  EXPECT_EQ(c.byteLimit, 9999999);
  ExpectClockStarted(60);
  ExpectOpened(0x2F8, 48, 0x03);
}

TEST_F(DropFileReaders, DoorSysVariations) {
  // As Variation, but the change works on the list of lines, before TextFile joins them.
  struct Case {
    const char* what;
    std::function<void(std::vector<std::string>&)> change;
    std::function<void()> check;
  };
  // In the first case both the port and the rate are changed, to show that port 0 decides: a good
  // rate of 9600 still gives the local speed 1. A "Y" in item 5 replaces the 2400 of item 2 with
  // 19200, and 115200 / 19200 gives the divisor 6.
  const Case cases[] = {
      {"COM0: is local whatever item 2 says",
       [](auto& l) {
         l[0] = "COM0:";
         l[1] = "9600";
       },
       [] {
         EXPECT_EQ(callerRecord.connectSpeed, 1);
         EXPECT_EQ(callerRecord.comPort, 0);
         ExpectNoPortOpened();
       }},
      {"item 5 Y opens at 19200", [](auto& l) { l[4] = "Y"; },
       [] {
         EXPECT_EQ(callerRecord.connectSpeed, 19200);
         ExpectOpened(0x2F8, 6, 0x03);
       }},
      {"7 data bits", [](auto& l) { l[2] = "7"; }, [] { ExpectOpened(0x2F8, 48, 0x1A); }},
      {"no graphics", [](auto& l) { l[19] = "NG"; }, [] { EXPECT_EQ(callerRecord.graphics, 0); }},
      {"a name without a blank", [](auto& l) { l[9] = "SYSOP"; },
       [] {
         EXPECT_EQ(callerRecord.firstName, "SYSOP");
         EXPECT_EQ(callerRecord.lastName, "");
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::string> lines = DoorSysLines();
    c.change(lines);
    Fresh("DOOR.SYS", "DOORSYS", TextFile(lines));
    ReadDoorSys("", "");
    c.check();
  }
}

// DOOR32.SYS: comm type, handle, rate, board, record number, real name,
// alias, security, minutes, emulation, node. (The handles are ones this
// process has not open, so no line is wired to them here.)
TEST_F(DropFileReaders, Door32Sys) {
  // Rows are filled by position, so the order of these members matters. Handle -1 means that no
  // line handle was taken. The divisor is 0 in local rows, where it is not looked at.
  struct Case {
    const char* what;
    std::vector<std::string> lines;
    int node;  // -N
    bool local;
    int handle;
    // Expected true just for comm type 2 with a usable handle: the rows with an empty handle or
    // "COM1" are type 2 as well, but expect false and handle -1.
    bool telnet;
    uint16_t divisor;
    const char* name;
    // Emulation 1 and 3 give graphics 1, while 0 and 2 give 0. Lines missing from a short file
    // give zeros.
    int graphics, security, minutes, nodeNumber;
  } cases[] = {
      {"telnet socket",
       {"2", "913", "115200", "Synchronet 3.20", "7", "Jane Doe", "jd", "50", "42", "1", "3"},
       0,
       false,
       913,
       true,
       3,
       "Jane Doe",
       1,
       50,
       42,
       3},
      {"serial descriptor",
       {"1", "914", "38400", "Mystic", "7", "Jane Doe", "jd", "50", "42", "0", "3"},
       0,
       false,
       914,
       false,
       3,
       "Jane Doe",
       0,
       50,
       42,
       3},
      {"local",
       {"0", "0", "0", "ENiGMA", "1", "Sam Sysop", "sam", "255", "60", "1", "1"},
       0,
       true,
       -1,
       false,
       0,
       "Sam Sysop",
       1,
       255,
       60,
       1},
      {"no handle, no rate, alias only, AVATAR",
       {"2", "", "0", "Board", "9", "", "ALIAS", "10", "30", "2", "2"},
       0,
       false,
       -1,
       false,
       3,
       "ALIAS",
       0,
       10,
       30,
       2},
      {"a handle that is no number",
       {"2", "COM1", "57600", "Board", "9", "J", "j", "1", "5", "3", "1"},
       0,
       false,
       -1,
       false,
       3,
       "J",
       1,
       1,
       5,
       1},
      {"short: no node, -N gives it",
       {"2", "915", "19200", "Board", "1", "JOHN SMITH"},
       4,
       false,
       915,
       true,
       3,
       "JOHN SMITH",
       0,
       0,
       0,
       4},
      {"a node in the file stands over -N",
       {"0", "0", "0", "B", "1", "A B", "ab", "1", "9", "0", "6"},
       4,
       true,
       -1,
       false,
       0,
       "A B",
       0,
       1,
       9,
       6},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Fresh("door32.sys", "DOOR32", TextFile(c.lines));
    // Set in every case, 0 included, so that a node from the case before cannot stand in for one
    // the file lacks.
    doorSession.nodeOption = c.node;
    ReadDoor32Sys("", "");
    const CallerRecord& r = callerRecord;
    // The real name, or the alias when the real name's line is empty.
    EXPECT_EQ(r.callerName, c.name);
    EXPECT_EQ(r.graphics, c.graphics);
    EXPECT_EQ(r.security, c.security);
    EXPECT_EQ(r.nodeNumber, c.nodeNumber);
    ExpectClockStarted(c.minutes);
    EXPECT_EQ(doorSession.lineHandle, c.handle);
    EXPECT_EQ(doorSession.lineTelnet, c.telnet);
    if (c.local) {
      EXPECT_EQ(r.connectSpeed, 1);
      ExpectNoPortOpened();
    } else {
      // The format has a handle but no port number, so each remote caller here is put on COM1,
      // whatever the node.
      EXPECT_EQ(r.comPort, 1);
      ExpectOpened(0x3F8, c.divisor, 0x03);
    }
  }
}

// A socket's rate (comm type 2) is nominal, and one the driver has no
// divisor for would fail the open: the port opens at 38400 then, while the
// caller record keeps the board's rate for the status line.
TEST_F(DropFileReaders, Door32RatesOpenThePortTheDriverCan) {
  // All three socket rows expect divisor 3, which is 38400, even the one at 9600. A serial line
  // (type 1) keeps a rate the driver has: 9600 gives 12 and 115200 gives 1. A serial 28800 opens
  // at 38400 but is still shown as 28800, while -5 is no rate to show, so the record gets 38400
  // too.
  struct Case {
    const char *commType, *rate;
    uint16_t divisor;
    int32_t shown;
  } cases[] = {
      {"2", "33600", 3, 33600},   {"2", "230400", 3, 230400}, {"2", "9600", 3, 9600},
      {"1", "28800", 3, 28800},   {"1", "-5", 3, 38400},      {"1", "9600", 12, 9600},
      {"1", "115200", 1, 115200},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.commType) + " " + c.rate);
    Fresh("door32.sys", "DOOR32",
          TextFile({c.commType, "917", c.rate, "B", "1", "A B", "ab", "1", "9", "0", "2"}));
    ReadDoor32Sys("", "");
    EXPECT_EQ(callerRecord.connectSpeed, c.shown);
    ExpectOpened(0x3F8, c.divisor, 0x03);
  }
}

// Line 29's port is all the digits after "COM" (COM12 is no COM2); the
// driver's COM12 stands at 3F8h.
TEST_F(DropFileReaders, CallInfoTwoDigitPort) {
  std::vector<std::string> lines = CallInfoLines();
  lines.back() = "COM12";
  Fresh("CALLINFO.BBS", "WILDCAT", TextFile(lines));
  ReadCallInfo("", "");
  // Taking just the last character would give 2 here.
  EXPECT_EQ(callerRecord.comPort, 12);
  ExpectOpened(0x3F8, 48, 0x03);
}

// The caller's line -COM names goes on the drop file's port at its standard
// place only: a port the options move, or one above COM4, is on the UART
// PC_COMn puts there (a line that cannot be connected would end it).
TEST_F(DropFileReaders, MovedAndHighPortsTakeNoCallerLine) {
  // The two options are handed to the reader as they stand. `takesLine` says whether the reader
  // should try to connect the -COM line. Options that spell out COM3's standard 3E8h and IRQ 4 do
  // not count as a move, nor does IRQ=3 without an address; COM3 at 2E8h does.
  struct Case {
    const char *port, *irq, *addr;
    bool takesLine;
  } cases[] = {
      {"COM5", "IRQ=3", "ADDR=&H2E8", false},
      {"COM16", "IRQ=3", "ADDR=&H2E8", false},
      {"COM3", "IRQ=3", "ADDR=&H2E8", false},
      {"COM3", "IRQ=4", "ADDR=&H3E8", true},
      {"COM3", "IRQ=3", "", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.port) + " " + c.irq + " " + c.addr);
    std::vector<std::string> lines = CallInfoLines();
    lines.back() = c.port;
    Fresh("CALLINFO.BBS", "WILDCAT", TextFile(lines));
    // The UART that the moved and high ports are opened on. It is attached after Fresh has set up
    // the machine and has to live until the checks below are done.
    serialtest::MemoryLine moved;
    moved.Attach(0x2E8, 3);
    // A device that does not exist, so the outcome tells which way the reader went: trying to
    // connect it ends the program, and leaving it alone lets the read finish.
    doorSession.comOption = "tty:/no/such/tty";
    if (c.takesLine) {
      EXPECT_EQ(ExitCodeOf([&] { ReadCallInfo(c.irq, c.addr); }), kExitNoPort);
      // rfind() from position 0 tests for a prefix. What follows is the reason the connection
      // failed, which is not compared.
      EXPECT_EQ(Row(1).rfind("COM3 on tty:/no/such/tty: ", 0), 0u) << Row(1);
    } else {
      ReadCallInfo(c.irq, c.addr);
      EXPECT_TRUE(doorSession.portOpen);
      ExpectOpened(0x2E8, 48, 0x03);
      EXPECT_EQ(pc::PortLineOf(3).line, pc::PortLine::None) << "COM3's place has no line";
    }
  }
}

TEST_F(DropFileReaders, CallInfo) {
  Fresh("CALLINFO.BBS", "WILDCAT", TextFile(CallInfoLines()));
  ReadCallInfo("", "");
  const CallerRecord& c = callerRecord;
  EXPECT_EQ(c.callerName, "JOHN SMITH");
  EXPECT_EQ(c.firstName, "JOHN");
  EXPECT_EQ(c.lastName, "SMITH");
  // From speed code "0"; the other codes are in CallInfoVariations.
  EXPECT_EQ(c.connectSpeed, 2400);
  EXPECT_EQ(c.city, FixedText("DALLAS, TX", 24));
  EXPECT_EQ(c.security, 100);
  EXPECT_EQ(c.graphics, 1);
  EXPECT_EQ(c.password, FixedText("PW", 12));
  EXPECT_FLOAT_EQ(c.carriedReal, 2.5f);
  EXPECT_EQ(c.carriedNumber3, 11);
  EXPECT_EQ(c.carriedTime1, "10:00");
  EXPECT_EQ(c.carriedTime2, "11:00");
  EXPECT_EQ(c.carriedText50, FixedText("TEXT50", 50));
  EXPECT_EQ(c.carriedNumber4, 13);
  EXPECT_DOUBLE_EQ(c.carriedDouble, 14.25);
  EXPECT_EQ(c.byteLimit, 15000);
  EXPECT_EQ(c.downBytes, 16000);
  EXPECT_EQ(c.homePhone, FixedText("555-1212", 13));
  EXPECT_EQ(c.lastDateOn, FixedText("12-21-26", 20));
  // The word EXPERT is stored as the flag "Y", the same form DOOR.SYS carries directly.
  EXPECT_EQ(c.expertFlag, "Y");
  EXPECT_EQ(c.carriedText5, "T5   ");
  EXPECT_EQ(c.carriedText10a, "T10A      ");
  EXPECT_EQ(c.timesOn, 22);
  EXPECT_EQ(c.carriedNumber1, 23);
  EXPECT_EQ(c.carriedNumber5, 24);
  EXPECT_EQ(c.upFiles, 25);
  EXPECT_EQ(c.downFiles, 26);
  EXPECT_EQ(c.dataBits, 8);
  EXPECT_EQ(c.comPort, 1);
  EXPECT_EQ(c.pageBell, 0);
  EXPECT_EQ(c.callerAlarm, 0);
  // CallInfoLines has no line for a node, yet 1 is expected, not the 0 that the PCB12 reader
  // leaves.
  EXPECT_EQ(c.nodeNumber, 1);
  ExpectClockStarted(30);
  ExpectOpened(0x3F8, 48, 0x03);
}

TEST_F(DropFileReaders, CallInfoVariations) {
  struct Case {
    const char* what;
    std::function<void(std::vector<std::string>&)> change;
    std::function<void()> check;
  };
  // The speed codes show in the divisors: 384 is 300 baud, 96 is 1200 and 12 is 9600. The LOCAL
  // case also names COM2, a port that could be opened, so the test shows that LOCAL clears the
  // port as well as setting speed 1.
  const Case cases[] = {
      {"speed code 1", [](auto& l) { l[1] = "1"; }, [] { ExpectOpened(0x3F8, 384, 0x03); }},
      {"speed code 2", [](auto& l) { l[1] = "2"; }, [] { ExpectOpened(0x3F8, 96, 0x03); }},
      {"speed code 3", [](auto& l) { l[1] = "3"; }, [] { ExpectOpened(0x3F8, 12, 0x03); }},
      {"novice", [](auto& l) { l[18] = "NOVICE"; },
       [] { EXPECT_EQ(callerRecord.expertFlag, "N"); }},
      {"7 data bits", [](auto& l) { l[26] = "7"; }, [] { ExpectOpened(0x3F8, 48, 0x1A); }},
      {"monochrome", [](auto& l) { l[5] = "MONO"; }, [] { EXPECT_EQ(callerRecord.graphics, 0); }},
      {"COM2 by its last character", [](auto& l) { l[28] = "COM2"; },
       [] {
         EXPECT_EQ(callerRecord.comPort, 2);
         ExpectOpened(0x2F8, 48, 0x03);
       }},
      {"LOCAL wins over the port",
       [](auto& l) {
         l[27] = "LOCAL";
         l[28] = "COM2";
       },
       [] {
         EXPECT_EQ(callerRecord.connectSpeed, 1);
         EXPECT_EQ(callerRecord.comPort, 0);
         ExpectNoPortOpened();
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::string> lines = CallInfoLines();
    c.change(lines);
    Fresh("CALLINFO.BBS", "WILDCAT", TextFile(lines));
    ReadCallInfo("", "");
    c.check();
  }
}

// Code 4 has no rate, so the speed stays 0. That is not the local mark of 1, so the reader goes on
// to open the port; the open fails with -2 and the program ends. The caller record can still be
// looked at afterwards.
TEST_F(DropFileReaders, CallInfoSpeedCode4StaysZeroAndRemote) {
  std::vector<std::string> lines = CallInfoLines();
  lines[1] = "4";
  Fresh("CALLINFO.BBS", "WILDCAT", TextFile(lines));
  EXPECT_EQ(ExitCodeOf([] { ReadCallInfo("", ""); }), kExitNoPort);
  EXPECT_EQ(callerRecord.connectSpeed, 0);
  EXPECT_EQ(Row(1), "Error -2 opening comm port");
}

TEST_F(DropFileReaders, DorInfo) {
  Fresh("DORINFO1.DEF", "RBBS", TextFile(DorInfoLines()));
  ReadDorInfo("", "");
  const CallerRecord& c = callerRecord;
  EXPECT_EQ(c.comPort, 1);
  EXPECT_EQ(c.connectSpeed, 2400);
  EXPECT_EQ(c.dataBits, 8);
  EXPECT_EQ(c.firstName, "JOHN");
  EXPECT_EQ(c.lastName, "SMITH");
  // Joined from two lines with one blank, where the other formats start from a full name and split
  // it.
  EXPECT_EQ(c.callerName, "JOHN SMITH");
  EXPECT_EQ(c.city, FixedText("SEATTLE, WA", 24));
  EXPECT_EQ(c.graphics, 1);
  EXPECT_EQ(c.security, 50);
  EXPECT_EQ(c.pageBell, 0);
  EXPECT_EQ(c.callerAlarm, 0);
  EXPECT_EQ(c.nodeNumber, 1);
  ExpectClockStarted(40);
  ExpectOpened(0x3F8, 48, 0x03);
}

TEST_F(DropFileReaders, DorInfoLineFive) {
  // Line five is the speed up to its first blank, then the parity and data bits. "19200
  // BAUD,E,7,1" gives divisor 6 and 1Ah; a bare "9600" leaves no format to read and falls back to
  // 8 data bits. A speed of 0 turns into the local mark 1. A `base` of 0 in a row means that no
  // port should open.
  struct Case {
    const char *port, *format;
    int32_t speed;
    int dataBits;
    uint16_t base;
    uint16_t divisor;
    uint8_t lcr;
  };
  const Case cases[] = {
      {"COM1", "19200 BAUD,E,7,1", 19200, 7, 0x3F8, 6, 0x1A},
      {"COM2", "2400 BAUD,N,8,1", 2400, 8, 0x2F8, 48, 0x03},
      {"COM1", "9600", 9600, 8, 0x3F8, 12, 0x03},  // no blank: all speed
      {"COM1", "0 BAUD,N,8,1", 1, 8, 0, 0, 0},     // local
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.format);
    std::vector<std::string> lines = DorInfoLines();
    lines[3] = c.port;
    lines[4] = c.format;
    Fresh("DORINFO1.DEF", "RBBS", TextFile(lines));
    ReadDorInfo("", "");
    EXPECT_EQ(callerRecord.connectSpeed, c.speed);
    EXPECT_EQ(callerRecord.dataBits, c.dataBits);
    if (c.base)
      ExpectOpened(c.base, c.divisor, c.lcr);
    else
      ExpectNoPortOpened();
  }
}

// Each text format cut short: what is there is read, the rest are empty
// texts and zeros, and the reader carries on.
TEST_F(DropFileReaders, TruncatedTextFiles) {
  // Twelve lines end with the home phone. Port, speed and data bits come before the cut, so the
  // port still opens as usual.
  Fresh("DOOR.SYS", "DOORSYS", TextFile(DoorSysLines(), 12));
  ReadDoorSys("", "");
  EXPECT_EQ(callerRecord.homePhone, "555-123-4567 ");
  // A missing text is blanks at its field's full width, not an empty string.
  EXPECT_EQ(callerRecord.dataPhone, std::string(13, ' '));
  EXPECT_EQ(callerRecord.password, std::string(12, ' '));
  EXPECT_EQ(callerRecord.security, 0);
  EXPECT_EQ(callerRecord.byteLimit, 0);
  // No time line gives 0 minutes, but the clock is started all the same, with its deadline at noon
  // itself.
  ExpectClockStarted(0);
  ExpectOpened(0x2F8, 48, 0x03);

  // Eight lines end with the caller's last name, so the name and the port are there, while city,
  // graphics, security and minutes are not.
  Fresh("DORINFO1.DEF", "RBBS", TextFile(DorInfoLines(), 8));
  ReadDorInfo("", "");
  EXPECT_EQ(callerRecord.callerName, "JOHN SMITH");
  EXPECT_EQ(callerRecord.city, std::string(24, ' '));
  EXPECT_EQ(callerRecord.graphics, 0);
  ExpectClockStarted(0);
  ExpectOpened(0x3F8, 48, 0x03);

  // CALLINFO.BBS names the port last: cut short, the session has none.
  Fresh("CALLINFO.BBS", "WILDCAT", TextFile(CallInfoLines(), 6) + "PW");
  EXPECT_EQ(ExitCodeOf([] { ReadCallInfo("", ""); }), kExitNoPort);
  // The file above ends in "PW" with no CR LF after it: a last line without its line end is still
  // read.
  EXPECT_EQ(callerRecord.password, FixedText("PW", 12));
  // With the line missing, the caller counts as an expert; CallInfoVariations shows NOVICE giving
  // "N".
  EXPECT_EQ(callerRecord.expertFlag, "Y");
  EXPECT_EQ(callerRecord.comPort, 0);
  // Port 0 fails with -1, where a speed of 0 on a good port gives the -2 seen in the speed code 4
  // test.
  EXPECT_EQ(Row(1), "Error -1 opening comm port");
  // ...unless it was a local one.
  std::vector<std::string> local = CallInfoLines();
  // Index 27 is the last line that the count of 28 keeps, so the file says LOCAL and has no port
  // line. Being local spares the reader the open that failed above.
  local[27] = "LOCAL";
  Fresh("CALLINFO.BBS", "WILDCAT", TextFile(local, 28));
  ReadCallInfo("", "");
  EXPECT_EQ(callerRecord.connectSpeed, 1);
  ExpectClockStarted(30);
}

TEST_F(DropFileReaders, MissingDropFileEndsTheProgram) {
  struct Case {
    const char *file, *type;
    // The readers share one signature, so a plain pointer lets a single loop run all six.
    void (*reader)(const std::string&, const std::string&);
  };
  const Case cases[] = {
      {"PCBOARD.SYS", "PCB14", ReadPcbSys14},    {"PCBOARD.SYS", "PCB121", ReadPcbSys12},
      {"DOOR.SYS", "DOORSYS", ReadDoorSys},      {"DOOR32.SYS", "DOOR32", ReadDoor32Sys},
      {"CALLINFO.BBS", "WILDCAT", ReadCallInfo}, {"DORINFO1.DEF", "RBBS", ReadDorInfo}};
  for (const Case& c : cases) {
    // Fresh writes some other, empty file; the path is then pointed at a name that no one has
    // written, so the reader meets a missing file and not an empty one.
    Fresh("OTHER.TXT", c.type, "");
    doorSession.dropFilePath = c.file;
    EXPECT_EQ(ExitCodeOf([&] { c.reader("", ""); }), kExitNoDropFile) << c.file;
    EXPECT_EQ(Row(1), "Could not find ( " + std::string(c.file) + " )!");
    // 0Ch is light red on black, read at the first character of the message.
    EXPECT_EQ(AttributeAt(1, 1), 0x0C);
    ExpectNoPortOpened();
  }
}

}  // namespace
