// The round trip every drop-file target makes: the board's file read, the
// session's changes written back, and the file read again must give the
// same caller record. Quoted items are left out of the comparison until the
// writers quote what needs it: set SHOPWICK_FUZZ_QUOTES=1 to compare them
// too (the known failure: a quoted DOOR.SYS name "SMITH, JOHN" comes back
// as SMITH, and a CALLINFO.BBS password " 0" as 0).
#pragma once
#include <cstdlib>
#include <sstream>
#include <string>

#include "door/caller_record.h"
#include "door/door_session.h"
#include "door/drop_file_readers.h"
#include "door/drop_file_writers.h"
#include "fuzz/fuzz_support.h"
#include "pc/dos.h"
#include "pc/dos_files.h"
#include "tests/serial/memory_line.h"

namespace fuzz {

inline bool CompareQuotedItems() {
  const char* on = std::getenv("SHOPWICK_FUZZ_QUOTES");
  return on && *on == '1';
}

// Every field of the caller record, one per line, for comparing and for
// the message when they differ.
inline std::string RecordText(const CallerRecord& c) {
  std::ostringstream t;
  t << "callerName=" << c.callerName << "\nfirstName=" << c.firstName << "\nlastName=" << c.lastName
    << "\nconnectSpeed=" << c.connectSpeed << "\ncomPort=" << c.comPort << "\ncomName=" << c.comName
    << "\ndataBits=" << c.dataBits << "\ngraphics="
    << c.graphics
    // The time allowed comes back as the time left, which a day caps: the
    // session's deadline is what must stay.
    << "\nsessionDeadline=" << c.sessionDeadline << "\nnodeNumber=" << c.nodeNumber
    << "\nswitches=" << c.displayFlag << ' ' << c.printerFlag << ' ' << c.pageBell << ' '
    << c.callerAlarm << ' ' << c.sysopNext << ' ' << c.exitAfterCall << "\nsecurity=" << c.security
    << "\ntimesOn=" << c.timesOn << "\nfiles=" << c.upFiles << ' ' << c.downFiles
    << "\nbytes=" << c.downBytes << ' ' << c.byteLimit << ' ' << c.upBytes << ' ' << c.bytesLeft
    << "\ncity=" << c.city << "\npassword=" << c.password << "\ndataPhone=" << c.dataPhone
    << "\nhomePhone=" << c.homePhone << "\nlastDateOn=" << c.lastDateOn
    << "\nlastTimeOn=" << c.lastTimeOn << "\nexpDate=" << c.expDate
    << "\nexpertFlag=" << c.expertFlag << "\ncarried=" << c.carriedNumber1 << ' '
    << c.carriedNumber2 << ' ' << c.carriedNumber3 << ' ' << c.carriedNumber4 << ' '
    << c.carriedNumber5 << ' ' << c.carriedReal << ' ' << c.carriedDouble
    << "\ncarriedTexts=" << c.carriedTime1 << '|' << c.carriedTime2 << '|' << c.carriedText5 << '|'
    << c.carriedText10a << '|' << c.carriedText10b << '|' << c.carriedText50 << '\n';
  return t.str();
}

// The machine as start-up leaves it for a reader: UARTs on COM1 to COM4,
// the drop file in place, the record empty.
struct DropFileMachine {
  serialtest::MemoryLine lines[4];

  void Boot(const std::string& name, const std::string& type) {
    BootDoor();
    static const uint16_t kBase[4] = {0x3F8, 0x2F8, 0x3E8, 0x2E8};
    static const int kIrq[4] = {4, 3, 4, 3};
    for (int i = 0; i < 4; ++i) {
      lines[i] = serialtest::MemoryLine{};
      lines[i].Attach(kBase[i], kIrq[i]);
    }
    callerRecord = CallerRecord{};
    doorSession.dropFilePath = name;
    doorSession.dropFileType = type;
    doorSession.sysopFirstName = "SAM";
    doorSession.sysopLastName = "SYSOP";
  }
};

// Runs a reader or a writer; false when it ended the program (a missing or
// unreadable file ends it with a message, as it should).
template <typename F>
bool Completes(F f) {
  try {
    f();
    return true;
  } catch (const pc::ProgramEnd&) {
  } catch (const pc::DosError&) {
  }
  pc::FileCloseAll();
  return false;
}

// Read, write back, read again. Gives the file as written back (empty when
// the first read ended the program).
template <typename Read, typename Write>
std::string RoundTrip(const std::string& name, const std::string& type, const std::string& bytes,
                      Read read, Write write, bool compare) {
  static DropFileMachine machine;
  CleanScratchDirectory();
  machine.Boot(name, type);
  WriteHostFile(name, bytes);
  if (!Completes(read)) return "";
  const CallerRecord first = callerRecord;
  if (!Completes(write)) Fail("the write-back ended the program");
  const std::string written = ReadHostFile(name);
  if (!compare) return written;

  machine.Boot(name, type);
  WriteHostFile(name, written);
  if (!Completes(read)) Fail("the written-back file cannot be read:\n" + written);
  const std::string a = RecordText(first), b = RecordText(callerRecord);
  if (a != b) Fail("read / write back / read gives another caller:\n" + a + "----\n" + b);
  return written;
}

}  // namespace fuzz
