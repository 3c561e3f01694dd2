// The fields of each drop file the door reads, into the caller record.
#include "door/drop_file_formats.h"

#include <bit>
#include <cmath>
#include <cstdint>

#include "door/caller_line.h"
#include "door/caller_record.h"
#include "door/comm_port.h"
#include "door/door_state.h"
#include "door/drop_file_items.h"
#include "door/startup_failure.h"
#include "pc/dos_files.h"
#include "text/number_text.h"

namespace door {

namespace {

constexpr int kPcbRecordLength = 128;

// Values read into 16-bit and 32-bit fields: rounded, held within range.
constexpr auto Int16 = DropInt16;
constexpr auto Int32 = DropInt32;

// The whole part (INT: towards minus infinity).
double WholePart(double value) {
  return std::floor(value);
}

std::string TrimTrailingBlanks(const std::string& text) {
  size_t end = text.find_last_not_of(' ');
  return end == std::string::npos ? "" : text.substr(0, end + 1);
}

// The character at a 1-based position as a one-character text (empty past
// the end), as MID$(text, position, 1) gives it.
std::string CharacterAt(const std::string& text, size_t position) {
  return position >= 1 && position <= text.size() ? text.substr(position - 1, 1) : "";
}

void MarkLocal() {
  MarkLocalSession();
  callerRecord.comPort = 0;
}

// The bytes a PCBOARD.SYS must hold: up to the last field the door reads
// (PCBoard 14's port at offset 125, PCBoard 12's seconds at 76-79).
constexpr long kPcb14Length = 126;
constexpr long kPcb12Length = 80;

// The first 128 bytes of a PCBOARD.SYS; a file of `needed` bytes or more
// but shorter than a record reads as zeros beyond its end. A shorter one
// is no board's file: refused, and left as it is.
std::string ReadPcbRecord(const std::string& path, long needed, const char* board) {
  int handle = pc::FileOpen(path, pc::FileMode::Random, kPcbRecordLength);
  const long length = pc::FileLength(handle);
  if (length < needed) {
    pc::FileClose(handle);
    StartupMessage("Could not read ( " + path + " ): too short (" + std::to_string(length) +
                       " bytes; " + board + " needs " + std::to_string(needed) + ")",
                   12);
    StartupFailed(kExitNoDropFile);
  }
  std::string record = pc::FileReadRecord(handle, 1);
  pc::FileClose(handle);
  record.resize(kPcbRecordLength, '\0');
  return record;
}

double FieldNumber(const std::string& record, size_t offset, size_t length) {
  return text::NumberValue(record.substr(offset, length));
}

int16_t FieldInt16(const std::string& record, size_t offset) {
  return static_cast<int16_t>(static_cast<uint8_t>(record[offset]) |
                              static_cast<uint8_t>(record[offset + 1]) << 8);
}

float FieldSingle(const std::string& record, size_t offset) {
  uint32_t bits = 0;
  for (size_t i = 4; i-- > 0;) bits = bits << 8 | static_cast<uint8_t>(record[offset + i]);
  return std::bit_cast<float>(bits);
}

void ReadSwitches(const std::string& record) {
  CallerRecord& c = callerRecord;
  c.displayFlag = Int16(FieldNumber(record, 0, 2));
  c.printerFlag = Int16(FieldNumber(record, 2, 2));
  c.pageBell = Int16(FieldNumber(record, 4, 2));
  c.callerAlarm = Int16(FieldNumber(record, 6, 2));
}

// The sysop's request the board left at offset 8: next call local, or exit.
void ReadSysopRequest(char request) {
  if (request == 'N') callerRecord.sysopNext = -1;
  if (request == 'X') callerRecord.exitAfterCall = -1;
}

}  // namespace

void ReadPcb14Format(const std::string& path) {
  CallerRecord& c = callerRecord;
  std::string record = ReadPcbRecord(path, kPcb14Length, "PCBoard 14");
  ReadSwitches(record);
  ReadSysopRequest(record[8]);
  c.graphics = 0;
  if (record[11] == 'Y') c.graphics = 1;
  if (record[11] == '7') c.dataBits = 7;
  double speed = FieldNumber(record, 13, 5);
  if (speed == 0) speed = FieldNumber(record, 18, 5);
  c.connectSpeed = record[18] == 'L' ? 1 : Int32(speed);
  c.password = FixedText(record.substr(40, 12), 12);
  c.byteLimit = FieldInt16(record, 63);
  c.callerName = TrimTrailingBlanks(record.substr(84, 25));
  c.timeAllowed = FieldInt16(record, 109);
  c.nodeNumber = static_cast<uint8_t>(record[111]);
  c.comName = std::string("COM") + record[125] + ":";
  c.comPort = c.comName == "COM1:" ? 1 : 2;
  if (c.comName == "COM0:" || c.comName == "COM :") MarkLocal();
}

void ReadPcb12Format(const std::string& path) {
  CallerRecord& c = callerRecord;
  std::string record = ReadPcbRecord(path, kPcb12Length, "PCBoard 12");
  ReadSwitches(record);
  // Offsets 8 and 56 are two-character fields: their first character holds
  // the switch.
  ReadSysopRequest(record[8]);
  c.connectSpeed = record[10] == 'L' ? 1 : Int32(FieldNumber(record, 10, 4));
  c.callerName = TrimTrailingBlanks(record.substr(14, 27));
  float seconds = FieldSingle(record, 76);
  c.timeAllowed = Int16(WholePart(std::isfinite(seconds) ? seconds / 60.0 : 0.0));
  c.comName = doorSession.dropFileType == "PCB121" ? "COM1:" : "COM2:";
  c.comPort = c.comName == "COM1:" ? 1 : 2;
  c.graphics = record[56] == 'Y' ? 1 : 0;
  c.nodeNumber = 0;
}

void ReadDoorSysFormat(const std::string& path) {
  CallerRecord& c = callerRecord;
  DropFileItems items = LoadDropFileItems(path);
  std::string port = NextItem(items);
  bool local = port.compare(0, 4, "COM0") == 0;
  if (local)
    MarkLocal();
  else
    c.comPort = Int16(text::NumberValue(CharacterAt(port, 4)));
  double speed = NextNumber(items);
  if (!local) c.connectSpeed = Int32(speed);
  c.dataBits = Int16(NextNumber(items));
  c.nodeNumber = Int16(NextNumber(items));
  if (NextItem(items) == "Y" && !IsLocalSession()) c.connectSpeed = 19200;
  c.displayFlag = Int16(NextSwitch(items));
  c.printerFlag = Int16(NextSwitch(items));
  c.pageBell = Int16(NextSwitch(items));
  c.callerAlarm = Int16(NextSwitch(items));
  c.callerName = NextItem(items);
  c.city = FixedText(NextWholeLine(items), 24);
  c.homePhone = FixedText(NextItem(items), 13);
  c.dataPhone = FixedText(NextItem(items), 13);
  c.password = FixedText(NextItem(items), 12);
  c.security = Int16(NextNumber(items));
  c.timesOn = Int16(NextNumber(items));
  c.lastDateOn = FixedText(NextItem(items), 20);
  NextNumber(items);  // seconds left: the door keeps its own time
  c.timeAllowed = Int16(NextNumber(items));
  c.graphics = NextItem(items) == "GR" ? 1 : 0;
  c.carriedNumber1 = Int16(NextNumber(items));
  c.expertFlag = FixedText(NextItem(items), 1);
  c.carriedText50 = FixedText(NextItem(items), 50);
  c.carriedNumber2 = Int16(NextNumber(items));
  c.carriedText10b = FixedText(NextItem(items), 10);
  c.carriedReal = DropSingle(NextNumber(items));
  c.carriedText5 = FixedText(NextItem(items), 5);
  c.upFiles = Int16(NextNumber(items));
  c.downFiles = Int16(NextNumber(items));
  c.downBytes = NextNumber(items);
  c.byteLimit = NextNumber(items);
}

// DOOR32.SYS, 11 lines: comm type (0 local, 1 serial, 2 telnet), the comm
// or socket handle, the rate, the board's name, the user's record number,
// real name, alias, security, minutes left, emulation, node. The handle is
// a descriptor the door inherited (comm types 1 and 2); the port is COM1.
void ReadDoor32Format(const std::string& path) {
  CallerRecord& c = callerRecord;
  DropFileItems items = LoadDropFileItems(path);
  const int commType = Int16(NextNumber(items));
  const std::string handle = NextItem(items);
  const int32_t rate = Int32(NextNumber(items));
  NextItem(items);  // the board's name and version
  NextItem(items);  // the user's record number
  const std::string realName = NextItem(items);
  const std::string alias = NextItem(items);
  c.security = Int16(NextNumber(items));
  c.timeAllowed = Int16(NextNumber(items));
  const int emulation = Int16(NextNumber(items));
  c.nodeNumber = Int16(NextNumber(items));
  c.callerName = realName.empty() ? alias : realName;
  // ANSI, RIP and MaxGraphics terminals take ANSI colour; AVATAR and ASCII
  // get plain text.
  c.graphics = emulation == 1 || emulation == 3 || emulation == 4 ? 1 : 0;
  doorSession.lineHandle = -1;
  doorSession.lineTelnet = false;
  doorSession.portRate = 0;
  // Local means the sysop's own terminal. Boards that serve every caller
  // through a pty or a relay of their own write 0 too: a line -COM gives,
  // or standard I/O that is a board's line, is the caller's.
  if (commType == 0 && !CallerLineGiven()) {
    MarkLocal();
    return;
  }
  c.comName = "COM1:";
  c.comPort = 1;
  // A socket's rate is nominal, and a board may name one the driver has no
  // divisor for (28800, 230400): the port opens at 38400 then. The status
  // line shows the rate as the board gave it.
  c.connectSpeed = rate > 0 ? rate : 38400;
  if (commType == 2 || !RateKnown(rate)) doorSession.portRate = 38400;
  const bool digits =
      !handle.empty() && handle.find_first_not_of("0123456789") == std::string::npos;
  if (commType != 0 && digits && handle.size() <= 5) {
    doorSession.lineHandle = std::stoi(handle);
    doorSession.lineTelnet = commType != 1;
  }
}

void ReadCallInfoFormat(const std::string& path) {
  CallerRecord& c = callerRecord;
  DropFileItems items = LoadDropFileItems(path);
  c.callerName = NextItem(items);
  double code = NextNumber(items);
  if (code == 0) c.connectSpeed = 2400;
  if (code == 1) c.connectSpeed = 300;
  if (code == 2) c.connectSpeed = 1200;
  if (code == 3) c.connectSpeed = 9600;
  c.city = FixedText(NextWholeLine(items), 24);
  c.security = Int16(NextNumber(items));
  c.timeAllowed = Int16(NextNumber(items));
  c.graphics = NextItem(items) == "COLOR" ? 1 : 0;
  c.password = FixedText(NextItem(items), 12);
  c.carriedReal = DropSingle(NextNumber(items));
  c.carriedNumber3 = Int16(NextNumber(items));
  c.carriedTime1 = FixedText(NextItem(items), 5);
  c.carriedTime2 = FixedText(NextItem(items), 5);
  c.carriedText50 = FixedText(NextItem(items), 50);
  c.carriedNumber4 = Int16(NextNumber(items));
  c.carriedDouble = NextNumber(items);
  c.byteLimit = NextNumber(items);
  c.downBytes = NextNumber(items);
  c.homePhone = FixedText(NextItem(items), 13);
  c.lastDateOn = FixedText(NextItem(items), 20);
  c.expertFlag = NextItem(items) == "NOVICE" ? "N" : "Y";
  c.carriedText5 = FixedText(NextItem(items), 5);
  c.carriedText10a = FixedText(NextItem(items), 10);
  c.timesOn = Int16(NextNumber(items));
  c.carriedNumber1 = Int16(NextNumber(items));
  c.carriedNumber5 = Int16(NextNumber(items));
  c.upFiles = Int16(NextNumber(items));
  c.downFiles = Int16(NextNumber(items));
  c.dataBits = NextItem(items) == "7" ? 7 : 8;
  bool local = NextItem(items) == "LOCAL";
  if (local) MarkLocal();
  std::string port = NextItem(items);
  if (!local) c.comPort = Int16(ComLinePort(port));
}

void ReadDorInfoFormat(const std::string& path) {
  CallerRecord& c = callerRecord;
  DropFileItems items = LoadDropFileItems(path);
  for (int line = 1; line <= 3; ++line) NextWholeLine(items);
  c.comPort = Int16(text::NumberValue(CharacterAt(NextWholeLine(items), 4)));
  // "2400 BAUD,N,8,1": the speed before the first blank, the data bits
  // eight characters after it. A line with no blank is all speed.
  std::string format = NextWholeLine(items);
  size_t blank = format.find(' ');
  if (blank == std::string::npos) {
    c.connectSpeed = Int32(WholePart(text::NumberValue(format)));
  } else {
    c.connectSpeed = Int32(WholePart(text::NumberValue(format.substr(0, blank))));
    c.dataBits = Int16(text::NumberValue(CharacterAt(format, blank + 1 + 8)));
  }
  NextNumber(items);  // line 6
  c.firstName = NextWholeLine(items);
  c.lastName = NextWholeLine(items);
  c.city = FixedText(NextWholeLine(items), 24);
  c.graphics = Int16(NextNumber(items));
  c.security = Int16(NextNumber(items));
  c.timeAllowed = Int16(NextNumber(items));
  c.callerName = c.firstName + " " + c.lastName;
  if (c.connectSpeed == 0) MarkLocal();
}

}  // namespace door
