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
#include "door/door_init.h"
#include "door/door_state.h"
#include "door/drop_file_items.h"
#include "pc/dos_files.h"
#include "text/number_text.h"
#include "text/trim.h"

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

void PutBytes(std::string& record, size_t offset, const std::string& text) {
  record.replace(offset, text.size(), text);
}

void PutSwitches(std::string& record) {
  PutBytes(record, 0, SwitchText(callerRecord.displayFlag));
  PutBytes(record, 2, SwitchText(callerRecord.printerFlag));
  PutBytes(record, 4, SwitchText(callerRecord.pageBell));
  PutBytes(record, 6, SwitchText(callerRecord.callerAlarm));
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

// A text drop file being written back beside the board's old one. A line
// whose old text reads as what the door would write is left as the board
// wrote it (its blanks, its quotes, its own form of a number), so a board
// that reads the file back finds every line the door did not change as it
// was. A changed line is written so that the reader takes back exactly the
// value: quoted when blanks at its ends or a leading quote need it, or when
// the board quoted it; a number without blanks when the board wrote it so.
struct TextWriteBack {
  DropFileItems items;  // the old file, read as the reader reads it
  DropFileLines old;
  std::string out;
  size_t line = 0;
};

TextWriteBack StartWriteBack(size_t lines) {
  TextWriteBack w;
  const std::string bytes = pc::FileReadWhole(doorSession.dropFilePath);
  w.items = DropFileItemsFromText(bytes);
  w.old = SplitDropFileLines(bytes, lines);
  return w;
}

// The lines after the format's last are the board's, kept byte for byte.
void FinishWriteBack(const TextWriteBack& w) {
  pc::FileWriteWhole(doorSession.dropFilePath, w.out + w.old.rest);
}

const std::string* OldLine(const TextWriteBack& w) {
  return w.line < w.old.lines.size() ? &w.old.lines[w.line] : nullptr;
}

// The next line: the board's own when `readsSame` holds for it, else `text`.
template <typename ReadsSame>
void Put(TextWriteBack& w, ReadsSame readsSame, const std::string& text) {
  const std::string* old = OldLine(w);
  w.out += (old && readsSame(*old) ? *old : text) + w.old.lineEnd;
  ++w.line;
}

std::string QuotedIfNeeded(const TextWriteBack& w, const std::string& value,
                           const std::string& bare) {
  const std::string* old = OldLine(w);
  return NeedsQuotes(value) || (old && LineQuoted(*old)) ? QuotedText(value) : bare;
}

void PutText(TextWriteBack& w, const std::string& value) {
  Put(
      w, [&](const std::string& old) { return LineItem(old) == value; },
      QuotedIfNeeded(w, value, value));
}

// A fixed-width field: written at its full width; quoted, only its text
// counts (the blanks that pad it are not part of it).
void PutFixed(TextWriteBack& w, const std::string& value, size_t width) {
  const std::string padded = FixedText(value, width);
  const size_t end = padded.find_last_not_of(' ');
  const std::string text = end == std::string::npos ? "" : padded.substr(0, end + 1);
  Put(
      w, [&](const std::string& old) { return FixedText(LineItem(old), width) == padded; },
      QuotedIfNeeded(w, text, padded));
}

// A field the reader takes as the whole line.
void PutWholeLine(TextWriteBack& w, const std::string& value, size_t width) {
  const std::string padded = FixedText(value, width);
  Put(
      w, [&](const std::string& old) { return FixedText(old, width) == padded; }, padded);
}

void PutWholeLine(TextWriteBack& w, const std::string& value) {
  Put(
      w, [&](const std::string& old) { return old == value; }, value);
}

double AsInt16(double value) {
  return DropInt16(value);
}
double AsInt32(double value) {
  return DropInt32(value);
}
double AsSingle(double value) {
  return DropSingle(value);
}
double AsDouble(double value) {
  return value;
}

// `asRead` turns a number text's value into the field's, as the reader does.
void PutNumber(TextWriteBack& w, double value, double (*asRead)(double)) {
  std::string text = DropNumberText(value, asRead == AsSingle);
  const std::string* old = OldLine(w);
  if (old && !old->empty() && old->front() != ' ') text = text::TrimBoth(text);
  Put(
      w,
      [&](const std::string& line) { return asRead(text::NumberValue(LineItem(line))) == value; },
      text);
}

// A board switch, in the form the board wrote it: Y / N or -1 / 0.
void PutSwitch(TextWriteBack& w, int16_t value) {
  const std::string* old = OldLine(w);
  if (!old || !LineIsYesNo(*old)) return PutNumber(w, value, AsInt16);
  const bool on = LineItem(*old) == "Y" || LineItem(*old) == "y";
  Put(
      w, [&](const std::string&) { return (on ? -1 : 0) == value; }, value != 0 ? "Y" : "N");
}

}  // namespace

void WritePcbSys14() {
  PatchPcbRecord([](std::string& record) {
    PutSwitches(record);
    record[8] = SysopRequest();
    // The board's chat-credit word grows by the minutes of sysop chat.
    auto credit = static_cast<uint16_t>(static_cast<uint8_t>(record[78]) |
                                        static_cast<uint8_t>(record[79]) << 8);
    credit = static_cast<uint16_t>(credit + doorSession.chatCredit);
    record[78] = static_cast<char>(credit & 0xFF);
    record[79] = static_cast<char>(credit >> 8);
    PutBytes(record, 40, FixedText(callerRecord.password, 12));
  });
}

void WritePcbSys12() {
  PatchPcbRecord([](std::string& record) {
    PutSwitches(record);
    PutBytes(record, 8, std::string(1, SysopRequest()) + " ");
    // The minutes left already include the chat credit: the chat moved the
    // session deadline. Adding the credit again would give it twice.
    float seconds = static_cast<float>(std::max(MinutesLeft(), 0) * 60);
    uint32_t bits = std::bit_cast<uint32_t>(seconds);  // IEEE single, low byte first
    for (size_t i = 0; i < 4; ++i) record[76 + i] = static_cast<char>(bits >> (8 * i) & 0xFF);
  });
}

// Line 18, the seconds left, as boards cap it.
constexpr int kMostSecondsLeft = 32767;

void WriteDoorSys() {
  TextWriteBack w = StartWriteBack(31);
  DropFileItems& old = w.items;
  std::string port = NextItem(old);
  int32_t speed = DropInt32(NextNumber(old));
  callerRecord.dataBits = DropInt16(NextNumber(old));
  NextItem(old);  // the node: written from the caller record
  std::string fastLine = NextItem(old);

  const CallerRecord& c = callerRecord;
  const char* graphicsText = c.graphics == 1 ? "GR" : (c.dataBits == 7 ? "7E" : "NG");
  int left = MinutesLeft();
  PutText(w, port);
  PutNumber(w, speed, AsInt32);
  PutNumber(w, c.dataBits, AsInt16);
  PutNumber(w, c.nodeNumber, AsInt16);
  PutText(w, fastLine);
  PutSwitch(w, c.displayFlag);
  PutSwitch(w, c.printerFlag);
  PutSwitch(w, c.pageBell);
  PutSwitch(w, c.callerAlarm);
  PutText(w, c.callerName);
  PutWholeLine(w, c.city, 24);
  PutFixed(w, c.homePhone, 13);
  PutFixed(w, c.dataPhone, 13);
  PutFixed(w, c.password, 12);
  PutNumber(w, c.security, AsInt16);
  PutNumber(w, c.timesOn, AsInt16);
  PutFixed(w, c.lastDateOn, 20);
  PutNumber(w, std::min(left * 60, kMostSecondsLeft), AsDouble);
  PutNumber(w, left, AsInt16);
  Put(
      w, [&](const std::string& line) { return (LineItem(line) == "GR") == (c.graphics == 1); },
      graphicsText);
  PutNumber(w, c.carriedNumber1, AsInt16);
  PutFixed(w, c.expertFlag, 1);
  PutFixed(w, c.carriedText50, 50);
  PutNumber(w, c.carriedNumber2, AsInt16);
  PutFixed(w, c.carriedText10b, 10);
  PutNumber(w, c.carriedReal, AsSingle);
  PutFixed(w, c.carriedText5, 5);
  PutNumber(w, c.upFiles, AsInt16);
  PutNumber(w, c.downFiles, AsInt16);
  PutNumber(w, c.downBytes, AsDouble);
  PutNumber(w, c.byteLimit, AsDouble);
  FinishWriteBack(w);  // the longer forms' lines (52 and more) among them
}

void WriteCallInfo() {
  TextWriteBack w = StartWriteBack(29);
  DropFileItems& old = w.items;
  NextItem(old);
  float speedCode = DropSingle(NextNumber(old));

  const CallerRecord& c = callerRecord;
  const bool local = IsLocalSession();
  PutText(w, c.callerName);
  PutNumber(w, speedCode, AsSingle);
  PutWholeLine(w, c.city, 24);
  PutNumber(w, c.security, AsInt16);
  PutNumber(w, MinutesLeft(), AsInt16);
  Put(
      w, [&](const std::string& line) { return (LineItem(line) == "COLOR") == (c.graphics == 1); },
      c.graphics == 1 ? "COLOR" : "MONO");
  PutFixed(w, c.password, 12);
  PutNumber(w, c.carriedReal, AsSingle);
  PutNumber(w, c.carriedNumber3, AsInt16);
  PutFixed(w, c.carriedTime1, 5);
  PutFixed(w, c.carriedTime2, 5);
  PutFixed(w, c.carriedText50, 50);
  PutNumber(w, c.carriedNumber4, AsInt16);
  PutNumber(w, c.carriedDouble, AsDouble);
  PutNumber(w, c.byteLimit, AsDouble);
  PutNumber(w, c.downBytes, AsDouble);
  PutFixed(w, c.homePhone, 13);
  PutFixed(w, c.lastDateOn, 20);
  const bool expert = c.expertFlag != "N";
  Put(
      w, [&](const std::string& line) { return (LineItem(line) != "NOVICE") == expert; },
      expert ? "EXPERT" : "NOVICE");
  PutFixed(w, c.carriedText5, 5);
  PutFixed(w, c.carriedText10a, 10);
  PutNumber(w, c.timesOn, AsInt16);
  PutNumber(w, c.carriedNumber1, AsInt16);
  PutNumber(w, c.carriedNumber5, AsInt16);
  PutNumber(w, c.upFiles, AsInt16);
  PutNumber(w, c.downFiles, AsInt16);
  // The data bits: a blank and the digits, no trailing blank.
  const std::string* bitsLine = OldLine(w);
  std::string bits = std::to_string(c.dataBits);
  if (!bitsLine || bitsLine->empty() || bitsLine->front() == ' ') bits = " " + bits;
  Put(
      w, [&](const std::string& line) { return (LineItem(line) == "7" ? 7 : 8) == c.dataBits; },
      bits);
  Put(
      w, [&](const std::string& line) { return (LineItem(line) == "LOCAL") == local; },
      local ? "LOCAL" : "REMOTE");
  Put(
      w, [&](const std::string& line) { return local || ComLinePort(LineItem(line)) == c.comPort; },
      "COM" + std::to_string(c.comPort));
  FinishWriteBack(w);
}

void WriteDorInfo() {
  TextWriteBack w = StartWriteBack(12);
  DropFileItems& old = w.items;
  std::string head[5];
  for (std::string& line : head) line = NextWholeLine(old);
  float line6 = DropSingle(NextNumber(old));
  callerRecord.firstName = NextWholeLine(old);
  std::string line8 = NextWholeLine(old);
  NextWholeLine(old);  // the city: written from the caller record
  callerRecord.graphics = DropInt16(NextNumber(old));

  const CallerRecord& c = callerRecord;
  for (const std::string& line : head) PutWholeLine(w, line);
  PutNumber(w, line6, AsSingle);
  PutWholeLine(w, c.firstName);
  PutWholeLine(w, line8);
  PutWholeLine(w, c.city, 24);
  PutNumber(w, c.graphics, AsInt16);
  PutNumber(w, c.security, AsInt16);
  PutNumber(w, MinutesLeft(), AsInt16);
  FinishWriteBack(w);
}

}  // namespace door
