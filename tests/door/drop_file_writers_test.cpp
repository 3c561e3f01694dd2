// The write-back of every drop-file format, byte for byte.
#include "door/drop_file_writers.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "door/caller_record.h"
#include "door/door_state.h"
#include "door/drop_file_items.h"
#include "door/drop_file_readers.h"
#include "pc/clock.h"
#include "pc/dos.h"
#include "pc/dos_files.h"
#include "pc/machine.h"
#include "tests/test_machine.h"
#include "tests/test_support.h"

using namespace door;

namespace {

// Each test gets the same start: a freshly reset door state, a clock the test controls and a
// scratch directory for its drop files. The writers take their input from the globals callerRecord
// and doorSession and from the file named by doorSession.dropFilePath, so a test puts an old file
// in place, sets the fields it cares about, calls a writer and compares the bytes.
class DropFileWriters : public ::testing::Test {
 protected:
  // The reset has to come before the deadline is set, since callerRecord is part of the state the
  // tests share. Minute 765 less minute 720 gives the 45 minutes, or 2700 seconds, that the
  // time-left checks below expect.
  void SetUp() override {
    testsupport::BootTestMachine();
    door::ResetState();
    pc::SetManualClock(12 * 3600.0);     // minute 720
    callerRecord.sessionDeadline = 765;  // 45 minutes left
  }
  static void Write(const std::string& name, const std::string& bytes) {
    testsupport::WriteFile(name, bytes);
  }
  static std::string Read(const std::string& name) { return testsupport::ReadFile(name); }
  // Splits at CR LF only, so a bare LF stays inside a line and shows up in the comparison. The
  // closing check fails if any text follows the last CR LF. It is an EXPECT because an ASSERT
  // returns without a value and cannot be used in a function that returns the vector.
  static std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    size_t start = 0, end;
    while ((end = text.find("\r\n", start)) != std::string::npos) {
      lines.push_back(text.substr(start, end - start));
      start = end + 2;
    }
    EXPECT_EQ(start, text.size()) << "every line ends with CR LF";
    return lines;
  }
  // Being a member, the directory exists before SetUp runs and goes away after the test body and
  // TearDown are done.
  testsupport::ScratchDirectory scratch_{"writers"};
};

TEST_F(DropFileWriters, PcbSys14PatchesSwitchesRequestCreditAndPassword) {
  // A filler that is neither blank nor zero makes any byte the writer touches by mistake stand
  // out.
  std::string record(128, 'z');
  // The credit is two bytes, low byte first: 5 and 0 read as 5 + 0 * 256. The writer must add to
  // this value, not replace it.
  record[78] = 5;  // the board's credit word: 5 minutes so far
  record[79] = 0;
  Write("PCBOARD.SYS", record + "tail beyond the record");
  doorSession.dropFilePath = "PCBOARD.SYS";
  callerRecord.displayFlag = -1;
  callerRecord.printerFlag = 0;
  callerRecord.pageBell = -1;
  callerRecord.callerAlarm = 0;
  callerRecord.exitAfterCall = -1;
  callerRecord.sysopNext = -1;
  callerRecord.password = "SECRET";
  doorSession.chatCredit = 12;

  WritePcbSys14();

  std::string out = Read("PCBOARD.SYS");
  ASSERT_EQ(out.size(), 128u + 22u) << "patched in place, nothing else touched";
  // Four switches of two characters each: "-1" for on, "0" and a blank for off. Display on,
  // printer off, bell on and alarm off give "-1", "0 ", "-1", "0 ".
  EXPECT_EQ(out.substr(0, 8), "-10 -10 ");
  EXPECT_EQ(out[8], 'X') << "exit after call wins over sysop next";
  // This layout sets only the letter at offset 8. The 12 layout, tested next, also writes a blank
  // at offset 9.
  EXPECT_EQ(out[9], 'z');
  // The password field is 12 bytes wide from offset 40, so the six letters are followed by six
  // blanks that overwrite the filler.
  EXPECT_EQ(out.substr(40, 12), "SECRET      ");
  EXPECT_EQ(out[78], 17) << "the 12-minute chat adds 12";
  EXPECT_EQ(out[79], 0);
  EXPECT_EQ(out.substr(128), "tail beyond the record");
}

// Walks all four combinations of the two flags: no request gives a blank, sysop next alone gives
// N, and exit after call gives X whether or not sysop next is set.
TEST_F(DropFileWriters, PcbSysRequestLetter) {
  struct Case {
    int16_t exitAfterCall, sysopNext;
    char expected;
  } cases[] = {{0, 0, ' '}, {0, -1, 'N'}, {-1, 0, 'X'}, {-1, -1, 'X'}};
  for (const Case& c : cases) {
    // A fresh record for each case, so a letter left by the case before cannot pass for this
    // one's.
    Write("PCBOARD.SYS", std::string(128, '.'));
    doorSession.dropFilePath = "PCBOARD.SYS";
    callerRecord.exitAfterCall = c.exitAfterCall;
    callerRecord.sysopNext = c.sysopNext;
    WritePcbSys12();
    std::string out = Read("PCBOARD.SYS");
    EXPECT_EQ(out.substr(8, 2), std::string(1, c.expected) + " ")
        << c.exitAfterCall << " " << c.sysopNext;
  }
}

// In this layout offsets 76 to 79 hold the time left as a 4-byte real, where the 14 layout keeps
// its credit word at 78. The two writers therefore cannot share these offsets.
TEST_F(DropFileWriters, PcbSys12GivesSecondsLeft) {
  Write("PCBOARD.SYS", std::string(128, '.'));
  doorSession.dropFilePath = "PCBOARD.SYS";
  WritePcbSys12();
  std::string out = Read("PCBOARD.SYS");
  float seconds;
  uint32_t bits = 0;
  // Puts the real together low byte first, whatever the byte order of the host. The inner cast to
  // uint8_t matters: where char is signed, a byte of 0x80 or more would otherwise be sign-extended
  // and set the higher bits too.
  for (size_t i = 0; i < 4; ++i)
    bits |= static_cast<uint32_t>(static_cast<uint8_t>(out[76 + i])) << (8 * i);
  std::memcpy(&seconds, &bits, 4);
  // 45 minutes * 60 = 2700, which a 4-byte real holds exactly, so plain equality will do.
  EXPECT_EQ(seconds, 2700.0f);
  EXPECT_EQ(out.substr(0, 8), "0 0 0 0 ");
}

TEST_F(DropFileWriters, DoorSysKeepsItsHeadAndWritesTimeLeft) {
  // The old file has 13 lines and the format 31, so this covers both cases: lines compared with
  // what the board wrote, and lines the writer has to add.
  Write("DOOR.SYS",
        "COM2:\r\n2400\r\n8\r\n3\r\nY\r\n-1\r\n0\r\n-1\r\n0\r\nJOHN SMITH\r\nOld City, ST\r\n"
        "old\r\nlines\r\n");
  doorSession.dropFilePath = "DOOR.SYS";
  callerRecord.callerName = "JOHN SMITH";
  callerRecord.nodeNumber = 3;
  callerRecord.city = "SPRINGFIELD";
  callerRecord.security = 10;
  callerRecord.graphics = 1;
  callerRecord.carriedReal = 1.5f;
  callerRecord.downBytes = 123456789.0;

  WriteDoorSys();

  std::vector<std::string> lines = Lines(Read("DOOR.SYS"));
  ASSERT_EQ(lines.size(), 31u);
  EXPECT_EQ(lines[0], "COM2:");
  EXPECT_EQ(lines[1], "2400") << "unchanged lines as the board wrote them";
  EXPECT_EQ(lines[2], "8");
  EXPECT_EQ(lines[3], "3");
  EXPECT_EQ(lines[4], "Y");
  EXPECT_EQ(lines[9], "JOHN SMITH");
  EXPECT_EQ(lines[10], "SPRINGFIELD             ") << "24 characters";
  EXPECT_EQ(lines[14], " 10 ");
  EXPECT_EQ(lines[17], " 2700 ");
  EXPECT_EQ(lines[18], " 45 ");
  EXPECT_EQ(lines[19], "GR");
  EXPECT_EQ(lines[25], " 1.5 ");
  EXPECT_EQ(lines[29], " 123456789 ");
}

TEST_F(DropFileWriters, DoorSysGraphicsLine) {
  struct Case {
    int16_t graphics;
    const char* dataBits;
    const char* expected;
  } cases[] = {{1, "7", "GR"}, {0, "7", "7E"}, {0, "8", "NG"}, {0, "5", "NG"}};
  for (const Case& c : cases) {
    Write("DOOR.SYS", std::string("COM1:\r\n2400\r\n") + c.dataBits + "\r\n1\r\nN\r\n");
    doorSession.dropFilePath = "DOOR.SYS";
    callerRecord.graphics = c.graphics;
    WriteDoorSys();
    std::vector<std::string> lines = Lines(Read("DOOR.SYS"));
    ASSERT_EQ(lines.size(), 31u);
    EXPECT_EQ(lines[19], c.expected) << c.graphics << " " << c.dataBits;
  }
}

// Items 2 and 3 are taken as the reader takes them: a 32-bit rate and a
// 16-bit data-bits value, rounded and held in range; what reads as the
// value is left as the board wrote it.
TEST_F(DropFileWriters, DoorSysHeadNumbersAsTheReaderTakesThem) {
  struct Case {
    const char *speed, *dataBits;
    const char *line2, *line3, *line20;
  } cases[] = {
      {"2400.6", "7.4", "2400.6", "7.4", "7E"},
      {"9600", "7.6", "9600", "7.6", "NG"},
      {"1E12", "1E12", "1E12", "1E12", "NG"},
  };
  for (const Case& c : cases) {
    Write("DOOR.SYS", std::string("COM1:\r\n") + c.speed + "\r\n" + c.dataBits + "\r\n1\r\nN\r\n");
    doorSession.dropFilePath = "DOOR.SYS";
    callerRecord.graphics = 0;
    WriteDoorSys();
    std::vector<std::string> lines = Lines(Read("DOOR.SYS"));
    ASSERT_EQ(lines.size(), 31u);
    EXPECT_EQ(lines[1], c.line2) << c.speed;
    EXPECT_EQ(lines[2], c.line3) << c.dataBits;
    EXPECT_EQ(lines[19], c.line20) << c.dataBits;
  }
}

TEST_F(DropFileWriters, CallInfoLines) {
  Write("CALLINFO.BBS", "JOHN SMITH\r\n3\r\nCITY\r\n10\r\n60\r\nCOLOR\r\nPW\r\nmore\r\n");
  doorSession.dropFilePath = "CALLINFO.BBS";
  callerRecord.callerName = "JOHN SMITH";
  callerRecord.dataBits = 7;
  callerRecord.comPort = 2;
  callerRecord.connectSpeed = 9600;
  callerRecord.expertFlag = "N";

  WriteCallInfo();

  std::vector<std::string> lines = Lines(Read("CALLINFO.BBS"));
  ASSERT_EQ(lines.size(), 29u);
  EXPECT_EQ(lines[0], "JOHN SMITH");
  EXPECT_EQ(lines[1], "3");
  EXPECT_EQ(lines[4], "45") << "no blanks where the board wrote none";
  EXPECT_EQ(lines[5], "MONO");
  EXPECT_EQ(lines[18], "NOVICE");
  EXPECT_EQ(lines[26], " 7") << "a blank and the digits, no trailing blank";
  EXPECT_EQ(lines[27], "REMOTE");
  EXPECT_EQ(lines[28], "COM2");

  // The speed code is a 4-byte real: the board's text reads as it.
  Write("CALLINFO.BBS", "JOHN SMITH\r\n3.14159265\r\n");
  WriteCallInfo();
  // The text has more digits than a 4-byte real can carry. Comparing texts would rewrite the line
  // in a shorter form; comparing values as 4-byte reals leaves it alone.
  EXPECT_EQ(Lines(Read("CALLINFO.BBS"))[1], "3.14159265");
}

// Line 29 is kept as the board wrote it while it names the caller's port;
// all its digits count ("COM12" is not COM2).
TEST_F(DropFileWriters, CallInfoPortLine) {
  // Letter case and a trailing colon do not count against a match, so "com3" and "COM1:" stay.
  // "COM" without digits names no port and is rewritten. Comparing only the start of the text
  // would wrongly treat COM12 and COM2 alike in cases like the second and third.
  struct Case {
    const char* old;
    int16_t port;
    const char* written;
  } cases[] = {
      {"COM12", 12, "COM12"}, {"COM12", 2, "COM2"},  {"COM2", 12, "COM12"},
      {"com3", 3, "com3"},    {"COM1:", 1, "COM1:"}, {"COM", 1, "COM1"},
  };
  doorSession.dropFilePath = "CALLINFO.BBS";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.old);
    std::string file;
    for (int line = 1; line <= 28; ++line) file += line == 28 ? "REMOTE\r\n" : "0\r\n";
    Write("CALLINFO.BBS", file + c.old + "\r\n");
    callerRecord.comPort = c.port;
    callerRecord.connectSpeed = 2400;
    WriteCallInfo();
    std::vector<std::string> lines = Lines(Read("CALLINFO.BBS"));
    ASSERT_EQ(lines.size(), 29u);
    EXPECT_EQ(lines[28], c.written);
  }
}

TEST_F(DropFileWriters, DorInfoTwelveLines) {
  Write("DORINFO1.DEF",
        "BOARD\r\nSYSOP\r\nNAME\r\nCOM1\r\n2400 BAUD,N,8,1\r\n 0\r\nJOHN\r\nSMITH\r\nOLD CITY\r\n"
        "1\r\n10\r\n60\r\n");
  doorSession.dropFilePath = "DORINFO1.DEF";
  callerRecord.city = "NEW CITY";
  callerRecord.security = 20;

  WriteDorInfo();

  std::vector<std::string> lines = Lines(Read("DORINFO1.DEF"));
  std::vector<std::string> expected = {"BOARD",
                                       "SYSOP",
                                       "NAME",
                                       "COM1",
                                       "2400 BAUD,N,8,1",
                                       " 0",
                                       "JOHN",
                                       "SMITH",
                                       "NEW CITY                ",
                                       "1",
                                       "20",
                                       "45"};
  EXPECT_EQ(lines, expected);

  // Line 6 is a 4-byte real; line 10 is rounded into the 16-bit field, as
  // the reader takes it: both read as written and stay.
  Write("DORINFO1.DEF",
        "B\r\nS\r\nN\r\nCOM1\r\n2400 BAUD,N,8,1\r\n1.23456789\r\nJOHN\r\nSMITH\r\nC\r\n0.6\r\n");
  WriteDorInfo();
  lines = Lines(Read("DORINFO1.DEF"));
  EXPECT_EQ(lines[5], "1.23456789");
  EXPECT_EQ(lines[9], "0.6");
  EXPECT_EQ(lines[10], " 20 ") << "a line the board did not write: the door's form";
}

// The 52-line form as boards write it now: LF line ends, Y/N switches,
// numbers without blanks, a list of conferences on line 23, and lines of
// their own past 31 that the board reads back.
TEST_F(DropFileWriters, DoorSysLongFormKeepsWhatTheBoardWrote) {
  std::vector<std::string> board = {"COM0:",
                                    "38400",
                                    "8",
                                    "2",
                                    "Y",
                                    "Y",
                                    "N",
                                    "Y",
                                    "N",
                                    "SMITH, JOHN",
                                    "Anytown, ST",
                                    "555-1234",
                                    "555-1234",
                                    "PW",
                                    "110",
                                    "7",
                                    "12/21/26",
                                    "99999",
                                    "600",
                                    "GR",
                                    "100",
                                    "N",
                                    "1,2,3,4,5,6,7",
                                    "0",
                                    "12/31/99",
                                    "1",
                                    "Y",
                                    "3",
                                    "4",
                                    "123456",
                                    "2048"};
  for (int line = 32; line <= 52; ++line) board.push_back("board line " + std::to_string(line));
  board[31] = "";       // an empty one
  board[40] = " 0 , ";  // blanks and a comma, as written
  std::string file;
  for (const std::string& line : board) file += line + "\n";
  // The DOS end-of-file mark, directly after the last LF. It has to come back as the last byte of
  // the file.
  file += "\x1A";
  Write("DOOR.SYS", file);
  doorSession.dropFilePath = "DOOR.SYS";
  doorSession.dropFileType = "DOORSYS";
  // Reading first fills callerRecord with the board's own values, so the write-back finds most
  // lines unchanged and can leave their text alone.
  ReadDoorSys("", "");
  EXPECT_EQ(callerRecord.displayFlag, -1);
  EXPECT_EQ(callerRecord.printerFlag, 0);
  EXPECT_EQ(callerRecord.callerName, "SMITH, JOHN");
  EXPECT_EQ(callerRecord.security, 110) << "line 23's commas shift nothing";
  EXPECT_EQ(callerRecord.carriedText50, FixedText("1,2,3,4,5,6,7", 50));
  EXPECT_EQ(callerRecord.byteLimit, 2048);

  callerRecord.pageBell = -1;  // the sysop's F4
  callerRecord.sessionDeadline = (720 + 600) % 1440;
  WriteDoorSys();

  const std::string out = Read("DOOR.SYS");
  ASSERT_EQ(out.back(), '\x1A');
  std::vector<std::string> lines;
  // The end mark is cut off first, or it would count as a line of its own. Splitting at LF leaves
  // any CR at the end of its line, where the comparison with the expected lines would catch it.
  std::istringstream split(out.substr(0, out.size() - 1));
  for (std::string line; std::getline(split, line);) lines.push_back(line);
  ASSERT_EQ(lines.size(), 52u) << "LF only, as the board wrote it";
  std::vector<std::string> expected = board;
  expected[7] = "Y";       // page bell now on, in the board's form
  // 600 minutes are 36000 seconds, more than a signed 16-bit number can hold, so the line gets
  // 32767 in place of the board's 99999.
  expected[17] = "32767";  // seconds left, capped as boards cap them
  EXPECT_EQ(lines, expected);
}

// The lines after a format's last one are the board's: every text format
// keeps them byte for byte.
TEST_F(DropFileWriters, LinesAfterTheLastKnownOneSurvive) {
  struct Case {
    const char* file;
    size_t lines;
    void (*write)();
  } cases[] = {
      {"DOOR.SYS", 31, WriteDoorSys},
      {"CALLINFO.BBS", 29, WriteCallInfo},
      {"DORINFO1.DEF", 12, WriteDorInfo},
  };
  // Chosen to break a writer that parses and rebuilds the tail: leading and trailing blanks,
  // quotes with a comma, an empty line, and a last line that ends in the end-of-file mark without
  // CR LF.
  const std::string extra = "board's own\r\n  \"quoted, \" \r\n\r\nlast\x1A";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    std::string file;
    // Exactly as many lines as the format knows, so the extra text starts right after the last
    // one. A wrong line count in a writer would eat into it or leave it in the wrong place.
    for (size_t line = 1; line <= c.lines; ++line) file += std::to_string(line) + "\r\n";
    Write(c.file, file + extra);
    doorSession.dropFilePath = c.file;
    c.write();
    const std::string out = Read(c.file);
    // Guards the subtraction below: sizes are unsigned, so a shorter file would wrap to a huge
    // offset and substr would throw instead of giving a readable failure.
    ASSERT_GT(out.size(), extra.size());
    EXPECT_EQ(out.substr(out.size() - extra.size()), extra);
  }
}

// Every text format: a write-back reads back as what was written, whatever
// blanks, commas and quotes the texts hold.
TEST_F(DropFileWriters, WriteBackReadsBackAsWritten) {
  struct Case {
    const char* file;
    const char* type;
    const char* before;  // the board's file, local, short of the texts
    void (*write)();
    void (*read)(const std::string&, const std::string&);
  } cases[] = {
      {"DOOR.SYS", "DOORSYS", "COM0:\r\n0\r\n8\r\n1\r\nN\r\n", WriteDoorSys, ReadDoorSys},
      {"CALLINFO.BBS", "WILDCAT", "X\r\n0\r\n", WriteCallInfo, ReadCallInfo},
  };
  // One name with blanks at both ends, one that begins with a quote and one with only a comma
  // inside. The first two would come back changed if written without quoting.
  const char* names[] = {" SMITH, JOHN ", "\"Q\" SMITH", "SMITH, JOHN"};
  for (const Case& c : cases) {
    for (const char* name : names) {
      SCOPED_TRACE(std::string(c.file) + " [" + name + "]");
      Write(c.file, c.before);
      doorSession.dropFilePath = c.file;
      doorSession.dropFileType = c.type;
      // A reference, not a copy: clearing callerRecord and reading the file further down changes
      // what r shows, while the copy in written keeps the values to compare with.
      CallerRecord& r = callerRecord;
      r.connectSpeed = 1;
      r.comPort = 0;
      r.callerName = name;
      // A leading blank before a digit: taken as a number or trimmed, this text would lose its
      // blank.
      r.password = FixedText(" 0", 12);
      r.homePhone = FixedText("\"555\" 1234", 13);
      r.lastDateOn = FixedText("  12/21/26, or so", 20);
      r.carriedText50 = FixedText(" 1,2,3", 50);
      r.carriedText5 = FixedText("\"", 5);
      const CallerRecord written = r;
      c.write();
      const std::string once = Read(c.file);
      // Clearing the record makes sure that the values compared below come from the file and not
      // from what was set above.
      callerRecord = CallerRecord{};
      c.read("", "");
      EXPECT_EQ(r.callerName, written.callerName) << once;
      EXPECT_EQ(r.password, written.password) << once;
      EXPECT_EQ(r.homePhone, written.homePhone) << once;
      EXPECT_EQ(r.lastDateOn, written.lastDateOn) << once;
      EXPECT_EQ(r.carriedText5, written.carriedText5) << once;
      // The 50-character text is compared for DOOR.SYS only; the CALLINFO.BBS round makes no claim
      // about it.
      if (c.write == WriteDoorSys) {
        EXPECT_EQ(r.carriedText50, written.carriedText50) << once;
      }
      c.write();
      EXPECT_EQ(Read(c.file), once) << "a second write-back changes nothing";
    }
  }
}

// DORINFO lines are one item each: a comma in a number line shifts nothing,
// and the write-back reads back the same.
TEST_F(DropFileWriters, DorInfoLinesAreOneItemEach) {
  Write("DORINFO1.DEF",
        "BOARD\r\nSYSOP\r\nNAME\r\nCOM0\r\n0 BAUD,N,8,1\r\n0,1\r\n  JOHN, JR \r\nSMITH\r\nCITY\r\n"
        "1,0\r\n10\r\n60\r\n");
  doorSession.dropFilePath = "DORINFO1.DEF";
  doorSession.dropFileType = "RBBS";
  ReadDorInfo("", "");
  // Blanks at both ends and the comma survive without quotes, unlike an item read by NextItem,
  // which loses its outer blanks.
  EXPECT_EQ(callerRecord.firstName, "  JOHN, JR ");
  EXPECT_EQ(callerRecord.graphics, 1);
  EXPECT_EQ(callerRecord.security, 10);
  EXPECT_EQ(callerRecord.timeAllowed, 60);
  const CallerRecord first = callerRecord;
  WriteDorInfo();
  callerRecord = CallerRecord{};
  ReadDorInfo("", "");
  EXPECT_EQ(callerRecord.firstName, first.firstName);
  EXPECT_EQ(callerRecord.lastName, first.lastName);
  EXPECT_EQ(callerRecord.city, first.city);
  EXPECT_EQ(callerRecord.graphics, first.graphics);
  EXPECT_EQ(callerRecord.security, first.security);
}

TEST_F(DropFileWriters, TextFileReplacedWholeWhenTheWriteFails) {
  std::string before = "COM1:\r\n2400\r\n8\r\n1\r\nN\r\n";
  Write("DOOR.SYS", before);
  doorSession.dropFilePath = "DOOR.SYS";
  pc::InjectFileFault(pc::FileFault::Write, pc::kDosDiskFull);
  // EXPECT rather than ASSERT, because a failed ASSERT would leave the test here and skip the call
  // that clears the fault.
  EXPECT_THROW(WriteDoorSys(), pc::DosError);
  pc::ClearFileFaults();
  // Equality with the whole old text also rules out a half-written or truncated file.
  EXPECT_EQ(Read("DOOR.SYS"), before) << "a full disk leaves the board the old file";
}

TEST(DropFileItems, OneItemPerLineQuotesWholeLinesAndEarlyEnd) {
  // Mixes CR LF, a lone LF and a lone CR, and each ends a line. The text stops at the end-of-file
  // mark, so "ignored" is never read. The letter after \x1A must not be a hex digit, or the
  // compiler would take it into the escape.
  DropFileItems items = DropFileItemsFromText(
      "  A , B  \r\n  \"b, \"\"c\"\" \" tail\n1,2,3\r\nwhole, line\rY\r\nlast\x1Aignored");
  EXPECT_EQ(NextItem(items), "A , B") << "a comma is text, the blanks around go";
  // The word after the closing quote is dropped with the rest of its line, so the next read starts
  // at "1,2,3".
  EXPECT_EQ(NextItem(items), "b, \"c\" ") << "quoted: blanks kept, a doubled quote is one";
  // The unread "2,3" goes too: each call uses up one whole line, as the next check shows by
  // getting "whole, line".
  EXPECT_EQ(NextNumber(items), 1) << "a number reads up to what cannot continue it";
  EXPECT_EQ(NextWholeLine(items), "whole, line");
  EXPECT_EQ(NextSwitch(items), -1);
  EXPECT_EQ(NextItem(items), "last");
  EXPECT_EQ(NextItem(items), "") << "past the end: empty texts";
  EXPECT_EQ(NextNumber(items), 0) << "and zeros";

  // Checks that NeedsQuotes and LineItem agree: a text judged fit to stand without quotes must
  // read back unchanged, and so must a quoted one. The list covers the empty text, blanks at
  // either end, quotes at the start and in the middle, a comma, and a text of two quotes only.
  for (const char* text : {"", "A", " lead", "trail ", "\"quote", "mid\"dle", "a, b", "\"\""}) {
    const std::string written = NeedsQuotes(text) ? QuotedText(text) : text;
    EXPECT_EQ(LineItem(written), text) << written;
  }
}

TEST(DropFileItems, NumberTexts) {
  // A number that is not negative has a blank where the minus sign would stand, and every number
  // is followed by one more blank, so 60 takes four characters and -1 three.
  EXPECT_EQ(DropNumberText(60), " 60 ");
  EXPECT_EQ(DropNumberText(-1), "-1 ");
  EXPECT_EQ(DropNumberText(0), " 0 ");
  EXPECT_EQ(DropNumberText(2.5, true), " 2.5 ");
}

}  // namespace
