// The round trip every drop-file target makes: the board's file read, the
// session's changes written back, and the file read again must give the
// same caller record (a quoted item included: the writers quote what needs
// it). A file that is only read (DOOR32.SYS) must read the same twice.
#pragma once
#include <sstream>
#include <string>

#include "door/caller_record.h"
#include "door/door_state.h"
#include "door/drop_file_readers.h"
#include "door/drop_file_writers.h"
#include "fuzz/fuzz_support.h"
#include "pc/dos.h"
#include "pc/dos_files.h"

namespace fuzz {

// Every field of the caller record, one per line, for comparing and for
// the message when they differ.
inline std::string RecordText(const door::CallerRecord& c) {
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

// The machine as start-up leaves it for a reader: lines on COM1 to COM4,
// the drop file in place, the record empty.
struct DropFileMachine {
  void Boot(const std::string& name, const std::string& type) {
    BootDoor(WiredPorts(4));
    door::callerRecord = door::CallerRecord{};
    door::doorSession.dropFilePath = name;
    door::doorSession.dropFileType = type;
    door::doorSession.sysopFirstName = "SAM";
    door::doorSession.sysopLastName = "SYSOP";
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
                      Read read, Write write) {
  static DropFileMachine machine;
  CleanScratchDirectory();
  machine.Boot(name, type);
  WriteHostFile(name, bytes);
  if (!Completes(read)) return "";
  const door::CallerRecord first = door::callerRecord;
  if (!Completes(write)) Fail("the write-back ended the program");
  const std::string written = ReadHostFile(name);

  machine.Boot(name, type);
  WriteHostFile(name, written);
  if (!Completes(read)) Fail("the written-back file cannot be read:\n" + written);
  const std::string a = RecordText(first), b = RecordText(door::callerRecord);
  if (a != b) Fail("read / write back / read gives another caller:\n" + a + "----\n" + b);
  return written;
}

// Read, and read again on a fresh machine: the same caller both times.
template <typename Read>
void ReadTwice(const std::string& name, const std::string& type, const std::string& bytes,
               Read read) {
  static DropFileMachine machine;
  CleanScratchDirectory();
  machine.Boot(name, type);
  WriteHostFile(name, bytes);
  if (!Completes(read)) return;
  auto line = [] {
    return " line " + std::to_string(door::doorSession.lineHandle) +
           (door::doorSession.lineTelnet ? " telnet" : "");
  };
  const std::string first = RecordText(door::callerRecord) + line();
  Check(ReadHostFile(name) == bytes, "reading changed the file");
  machine.Boot(name, type);
  if (!Completes(read)) Fail("a file read once cannot be read again");
  const std::string second = RecordText(door::callerRecord) + line();
  if (first != second)
    Fail("the same file read twice gives another caller:\n" + first + "----\n" + second);
}

}  // namespace fuzz
