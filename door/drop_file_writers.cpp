// The board's drop file written back at the end of a session: the caller's
// time left, the sysop's switches and the chat minutes, each format in its
// own form. PCBOARD.SYS is patched in place with one write of its record;
// the text files are written beside the old one and renamed over it, so the
// board always finds a whole drop file.
#include "door/drop_file_writers.h"

#include <algorithm>
#include <bit>
#include <cstdint>

#include "door/caller_record.h"
#include "door/door_session.h"
#include "door/door_state.h"
#include "door/drop_file_items.h"
#include "pc/dos_files.h"

namespace door {

namespace {

constexpr int kPcbRecordLength = 128;

// A switch in the two bytes PCBoard keeps it in: "-1" or "0 ".
std::string SwitchText(int value) {
  return FixedText(std::to_string(value), 2);
}

// "X" when the sysop wants the board to exit after the call, else "N" when
// he takes the next call, else a blank.
char SysopRequest() {
  if (callerRecord.exitAfterCall != 0) return 'X';
  if (callerRecord.sysopNext != 0) return 'N';
  return ' ';
}

void Put(std::string& record, size_t offset, const std::string& text) {
  record.replace(offset, text.size(), text);
}

void PutSwitches(std::string& record) {
  Put(record, 0, SwitchText(callerRecord.displayFlag));
  Put(record, 2, SwitchText(callerRecord.printerFlag));
  Put(record, 4, SwitchText(callerRecord.pageBell));
  Put(record, 6, SwitchText(callerRecord.callerAlarm));
}

// Reads record 1, lets `patch` change it, writes it back in one write.
template <typename Patch>
void PatchPcbRecord(Patch patch) {
  int handle = pc::FileOpen(doorSession.dropFilePath, pc::FileMode::Random, kPcbRecordLength);
  std::string record = pc::FileReadRecord(handle, 1);
  record.resize(kPcbRecordLength, '\0');
  patch(record);
  pc::FileWriteRecord(handle, 1, record);
  pc::FileClose(handle);
}

std::string Line(const std::string& text) {
  return text + "\r\n";
}
std::string NumberLine(double value) {
  return Line(DropNumberText(value));
}

}  // namespace

void WritePcbSys14() {
  PatchPcbRecord([](std::string& record) {
    PutSwitches(record);
    record[8] = SysopRequest();
    // The board's chat-credit word grows by the minutes of sysop chat.
    uint16_t credit = static_cast<uint8_t>(record[78]) | static_cast<uint8_t>(record[79]) << 8;
    credit = static_cast<uint16_t>(credit + doorSession.chatCredit);
    record[78] = static_cast<char>(credit & 0xFF);
    record[79] = static_cast<char>(credit >> 8);
    Put(record, 40, FixedText(callerRecord.password, 12));
  });
}

void WritePcbSys12() {
  PatchPcbRecord([](std::string& record) {
    PutSwitches(record);
    Put(record, 8, std::string(1, SysopRequest()) + " ");
    // The minutes left already include the chat credit: the chat moved the
    // session deadline. Adding the credit again would give it twice.
    float seconds = static_cast<float>(std::max(MinutesLeft(), 0) * 60);
    uint32_t bits = std::bit_cast<uint32_t>(seconds);  // IEEE single, low byte first
    for (int i = 0; i < 4; ++i) record[76 + i] = static_cast<char>(bits >> (8 * i) & 0xFF);
  });
}

void WriteDoorSys() {
  DropFileItems old = LoadDropFileItems(doorSession.dropFilePath);
  std::string port = NextItem(old);
  int32_t speed = DropInt32(NextNumber(old));
  callerRecord.dataBits = DropInt16(NextNumber(old));
  NextItem(old);  // the node: written from the caller record
  std::string fastLine = NextItem(old);

  const CallerRecord& c = callerRecord;
  const char* graphicsText = c.graphics == 1 ? "GR" : (c.dataBits == 7 ? "7E" : "NG");
  int left = MinutesLeft();
  std::string out =
      Line(port) + NumberLine(speed) + NumberLine(c.dataBits) + NumberLine(c.nodeNumber) +
      Line(fastLine) + NumberLine(c.displayFlag) + NumberLine(c.printerFlag) +
      NumberLine(c.pageBell) + NumberLine(c.callerAlarm) + Line(c.callerName) +
      Line(FixedText(c.city, 24)) + Line(FixedText(c.homePhone, 13)) +
      Line(FixedText(c.dataPhone, 13)) + Line(FixedText(c.password, 12)) + NumberLine(c.security) +
      NumberLine(c.timesOn) + Line(FixedText(c.lastDateOn, 20)) + NumberLine(left * 60.0) +
      NumberLine(left) + Line(graphicsText) + NumberLine(c.carriedNumber1) +
      Line(FixedText(c.expertFlag, 1)) + Line(FixedText(c.carriedText50, 50)) +
      NumberLine(c.carriedNumber2) + Line(FixedText(c.carriedText10b, 10)) +
      Line(DropNumberText(c.carriedReal, true)) + Line(FixedText(c.carriedText5, 5)) +
      NumberLine(c.upFiles) + NumberLine(c.downFiles) + NumberLine(c.downBytes) +
      NumberLine(c.byteLimit);
  pc::FileWriteWhole(doorSession.dropFilePath, out);
}

void WriteCallInfo() {
  DropFileItems old = LoadDropFileItems(doorSession.dropFilePath);
  NextItem(old);
  float speedCode = DropSingle(NextNumber(old));
  for (int item = 3; item <= 7; ++item) NextItem(old);

  const CallerRecord& c = callerRecord;
  std::string out =
      Line(c.callerName) + Line(DropNumberText(speedCode, true)) + Line(FixedText(c.city, 24)) +
      NumberLine(c.security) + NumberLine(MinutesLeft()) +
      Line(c.graphics == 1 ? "COLOR" : "MONO") + Line(FixedText(c.password, 12)) +
      Line(DropNumberText(c.carriedReal, true)) + NumberLine(c.carriedNumber3) +
      Line(FixedText(c.carriedTime1, 5)) + Line(FixedText(c.carriedTime2, 5)) +
      Line(FixedText(c.carriedText50, 50)) + NumberLine(c.carriedNumber4) +
      NumberLine(c.carriedDouble) + NumberLine(c.byteLimit) + NumberLine(c.downBytes) +
      Line(FixedText(c.homePhone, 13)) + Line(FixedText(c.lastDateOn, 20)) +
      Line(c.expertFlag != "N" ? "EXPERT" : "NOVICE") + Line(FixedText(c.carriedText5, 5)) +
      Line(FixedText(c.carriedText10a, 10)) + NumberLine(c.timesOn) + NumberLine(c.carriedNumber1) +
      NumberLine(c.carriedNumber5) + NumberLine(c.upFiles) + NumberLine(c.downFiles) +
      Line(" " + std::to_string(c.dataBits)) + Line(c.connectSpeed != 1 ? "REMOTE" : "LOCAL") +
      Line("COM" + std::to_string(c.comPort));
  pc::FileWriteWhole(doorSession.dropFilePath, out);
}

void WriteDorInfo() {
  DropFileItems old = LoadDropFileItems(doorSession.dropFilePath);
  std::string head;
  for (int line = 1; line <= 5; ++line) head += Line(NextWholeLine(old));
  float line6 = DropSingle(NextNumber(old));
  callerRecord.firstName = NextWholeLine(old);
  std::string line8 = NextWholeLine(old);
  NextWholeLine(old);  // the city: written from the caller record
  callerRecord.graphics = DropInt16(NextNumber(old));

  const CallerRecord& c = callerRecord;
  std::string out = head + Line(DropNumberText(line6, true)) + Line(c.firstName) + Line(line8) +
                    Line(FixedText(c.city, 24)) + NumberLine(c.graphics) + NumberLine(c.security) +
                    NumberLine(MinutesLeft());
  pc::FileWriteWhole(doorSession.dropFilePath, out);
}

}  // namespace door
