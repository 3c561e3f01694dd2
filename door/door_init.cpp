// Door start-up: the two local windows, the command line and configuration
// lines 1 to 4, the drop-file type and options, file-sharing detection, the
// hand-over to a drop-file reader or the local log-on.
#include "door/door_init.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "door/caller_output.h"
#include "door/caller_record.h"
#include "door/door_state.h"
#include "door/dos_services.h"
#include "door/drop_file_readers.h"
#include "door/line_input.h"
#include "door/local_windows.h"
#include "door/startup_failure.h"
#include "pc/bios.h"
#include "pc/com_settings.h"
#include "pc/display.h"
#include "pc/dos.h"
#include "pc/dos_files.h"
#include "pc/interrupts.h"
#include "pc/machine.h"
#include "pc/memory.h"
#include "serial/com_driver.h"
#include "text/cut_range.h"
#include "text/upper_case.h"

namespace door {

const char kDoorUsage[] = "Usage: shopwick CONFIG [-D DROPFILE] [-N NODE] [-COM LINE] [KEYWORD...]";

namespace {

constexpr int kLocalTimeAllowed = 500;  // minutes for a session at the console

[[noreturn]] void UsageAndEnd(const std::string& firstLine) {
  StartupMessage(firstLine, 12);
  StartupMessage("Example: DOOR DOORCONF.CFG        (for local or remote use)", 14);
  StartupMessage("         DOOR DOORCONF.CFG LOCAL  (for local mode use)", 14);
  StartupFailed(kExitBadSetup);
}

// Cuts the first `keyword` out of `line`; true when there was one.
bool CutKeyword(std::string& line, const std::string& keyword) {
  const size_t at = line.find(keyword);
  if (at == std::string::npos) return false;
  line = text::CutRange(line, static_cast<int>(at) + 1, static_cast<int>(at + keyword.size()));
  return true;
}

// Cuts the word that begins with `keyword` (up to the next blank) and the
// blank after it out of `line`, and gives the word.
std::string CutOptionWord(std::string& line, const std::string& keyword) {
  const size_t at = line.find(keyword);
  if (at == std::string::npos) return "";
  const size_t blank = line.find(' ', at);
  const size_t end = blank == std::string::npos ? line.size() : blank;
  const std::string word = line.substr(at, end - at);
  line = text::CutRange(line, static_cast<int>(at) + 1, static_cast<int>(end) + 1);
  return word;
}

// Reads one line of the console; the window's cursor then follows the
// BIOS cursor that the line input moved, and a new line begins.
std::string ConsoleAnswer(const std::string& prompt, int fg) {
  WinSetAttribute(kMainWindow, ColorAttribute(fg, 0));
  WinWrite(kMainWindow, prompt + "\r\n");
  const std::string answer = pc::DosLineInput(79);
  uint8_t row = 0, column = 0;
  pc::BiosGetCursor(0, row, column);
  WinSetCursor(kMainWindow, row + 1, column + 1);
  WinWrite(kMainWindow, "\r\n");
  return answer;
}

void ReadConfigurationLine(int file, const std::string& name, std::string& line) {
  if (pc::FileReadLine(file, line)) return;
  pc::FileClose(file);
  doorSession.configFile = 0;
  StartupMessage(
      "Input past end of file: configuration file ( " + name + " ) has fewer than 4 lines!", 12);
  StartupFailed(kExitBadSetup);
}

// The words of a command tail: blank-separated; a word in double quotes
// may hold blanks, and a doubled quote in it stands for one.
std::vector<std::string> TailWords(const std::string& tail) {
  std::vector<std::string> words;
  size_t p = 0;
  for (;;) {
    p = tail.find_first_not_of(' ', p);
    if (p == std::string::npos) return words;
    if (tail[p] == '"') {
      std::string word;
      size_t i = p + 1;
      for (; i < tail.size(); ++i) {
        if (tail[i] != '"') {
          word += tail[i];
        } else if (i + 1 < tail.size() && tail[i + 1] == '"') {
          word += '"';  // a doubled quote stands for one
          ++i;
        } else {
          break;
        }
      }
      words.push_back(word);
      p = i + 1;
    } else {
      const size_t end = std::min(tail.find(' ', p), tail.size());
      words.push_back(tail.substr(p, end - p));
      p = end;
    }
  }
}

// Takes the options a Linux board's menu entry passes (-D / -DROPFILE
// PATH, -N / -NODE NUMBER, -COM LINE; in any case) out of the tail, their
// values exactly as written, and gives the other words (a quoted one
// without its quotes: the program's loader quotes a word that holds blanks
// or quotes, or is empty). Another word that begins with "-" is an option
// the door does not know.
enum class DashOption { None, DropFile, Node, Com };

DashOption DashOptionNamed(const std::string& word) {
  const std::string option = text::UpperCase(word);
  if (option == "-D" || option == "-DROPFILE") return DashOption::DropFile;
  if (option == "-N" || option == "-NODE") return DashOption::Node;
  if (option == "-COM") return DashOption::Com;
  return DashOption::None;
}

// The value of the option written `name`, into the command (or what is
// wrong with it into its error).
void TakeDashValue(StartupCommand& command, DashOption option, const std::string& name,
                   const std::string& value) {
  if (option == DashOption::DropFile) {
    command.dropFileGiven = true;
    command.dropFilePath = value;
  } else if (option == DashOption::Node) {
    char* end = nullptr;
    const long number = std::strtol(value.c_str(), &end, 10);
    if (*end || number < 1 || number > 32767)
      command.error = name + " needs a node number from 1 to 32767, not \"" + value + "\"";
    else
      command.node = static_cast<int>(number);
  } else {
    const std::string wrong = pc::LineValueError(value);
    if (!wrong.empty())
      command.error = name + ": " + wrong;
    else
      command.comLine = value;
  }
}

std::vector<std::string> CutDashOptions(const std::string& commandTail, StartupCommand& command) {
  const std::vector<std::string> words = TailWords(commandTail);
  std::vector<std::string> rest;
  for (size_t i = 0; i < words.size(); ++i) {
    const DashOption option = DashOptionNamed(words[i]);
    if (option == DashOption::None) {
      if (words[i].size() > 1 && words[i][0] == '-' && command.unknownOption.empty())
        command.unknownOption = words[i];
      rest.push_back(words[i]);
    } else if (i + 1 >= words.size() || words[i + 1].empty()) {
      command.error = words[i] + " needs a value";
      ++i;
    } else {
      TakeDashValue(command, option, words[i], words[i + 1]);
      ++i;
    }
  }
  return rest;
}

}  // namespace

StartupCommand ParseCommandTail(const std::string& commandTail) {
  StartupCommand command;
  const std::vector<std::string> words = CutDashOptions(commandTail, command);
  // The first word is the configuration file's name (blanks and all when
  // quoted); the keywords are looked for in the others.
  if (!words.empty()) command.configName = text::UpperCase(words[0]);
  std::string rest;
  for (size_t i = 1; i < words.size(); ++i) rest += (i > 1 ? " " : "") + text::UpperCase(words[i]);

  const std::string irq = CutOptionWord(rest, "IRQ=");
  if (!irq.empty()) command.irqOption = irq;
  const std::string addr = CutOptionWord(rest, "ADDR=&H");
  if (!addr.empty()) command.addrOption = addr;
  command.ps2 = CutKeyword(rest, "PS2");
  for (const char* type : {"LOCAL", "PCB121", "PCB122", "DOORSYS", "RBBS", "WILDCAT"}) {
    if (CutKeyword(rest, type)) command.dropFileType = type;
  }
  command.network = CutKeyword(rest, "NETWORK");
  command.rest = rest;
  return command;
}

std::string DropFileTypeFor(const std::string& dropFilePath) {
  // Case-blind, as DOS names are: boards on Linux write door32.sys.
  const std::string path = text::UpperCase(dropFilePath);
  std::string type;
  if (path.ends_with("PCBOARD.SYS")) type = "PCB14";
  if (path.ends_with("DOOR.SYS")) type = "DOORSYS";
  if (path.ends_with("DOOR32.SYS")) type = "DOOR32";
  if (path.ends_with("CALLINFO.BBS")) type = "WILDCAT";
  if (path.find("DORINFO") != std::string::npos) type = "RBBS";
  return type;
}

namespace {

// The two windows, in the multitasker's video buffer when one runs.
void DefineWindows(DoorSession& s) {
  const uint8_t equipment = pc::Peek(pc::kBiosDataSegment, pc::kBdaEquipment);
  s.videoSegment = (equipment & 0x30) == 0x30 ? pc::kMonoVideoSegment : pc::kColourVideoSegment;
  const bool multitasker = MultitaskerPresent();
  if (multitasker) s.videoSegment = MultitaskerVideoBuffer();

  WinDefine(kMainWindow, 0, 1, 1, 23, 80);
  WinDefine(kStatusWindow, 0, 24, 1, 25, 80);
  WinAnsiOn(kMainWindow);
  WinAnsiOn(kStatusWindow);
  if (multitasker) {
    WinSetVideoSegment(kMainWindow, s.videoSegment);
    WinSetVideoSegment(kStatusWindow, s.videoSegment);
  }
  s.currentWindow = kMainWindow;
}

// Ends the program when the command line is wrong or names no
// configuration file there is.
void RefuseBadCommand(const StartupCommand& command) {
  if (!command.error.empty()) {
    StartupMessage(command.error, 12);
    StartupFailed(kExitBadSetup);
  }
  if (!command.unknownOption.empty()) {
    StartupMessage("Unknown option " + command.unknownOption, 12);
    StartupMessage(kDoorUsage, 14);
    StartupFailed(kExitBadSetup);
  }
  if (command.configName.empty()) UsageAndEnd("No configuration file given!");
  if (command.configName == "LOCAL") {
    UsageAndEnd("Must still include a configuration file for local mode use!");
  }
  if (!FileExists(command.configName)) {
    StartupMessage("Configuration file ( " + command.configName + " ) not found!", 12);
    StartupFailed(kExitBadSetup);
  }
}

// Configuration lines 1 to 4; the file is left open for the application.
void ReadConfigurationStart(DoorSession& s, const StartupCommand& command) {
  // A folder or a file the door may not read is a bad configuration too.
  try {
    const int file = pc::FileOpen(command.configName, pc::FileMode::Input);
    s.configFile = file;
    ReadConfigurationLine(file, command.configName, s.dropFilePath);
    ReadConfigurationLine(file, command.configName, s.boardName);
    ReadConfigurationLine(file, command.configName, s.sysopFirstName);
    ReadConfigurationLine(file, command.configName, s.sysopLastName);
  } catch (const pc::DosError& error) {
    if (s.configFile) pc::FileClose(s.configFile);
    s.configFile = 0;
    StartupMessage("Could not read configuration file ( " + command.configName +
                       " ): " + pc::DosErrorMessage(pc::DosError(error.code, "")),
                   12);
    StartupFailed(kExitBadSetup);
  }
}

// The drop file's reader for each type.
struct DropFileReader {
  const char* type;
  void (*read)(const std::string& irqOption, const std::string& addrOption);
};
const DropFileReader kDropFileReaders[] = {
    {"PCB121", ReadPcbSys12},  {"PCB122", ReadPcbSys12},  {"PCB14", ReadPcbSys14},
    {"DOORSYS", ReadDoorSys},  {"DOOR32", ReadDoor32Sys}, {"RBBS", ReadDorInfo},
    {"WILDCAT", ReadCallInfo},
};

}  // namespace

void DoorInit(const std::string& commandTail) {
  DoorSession& s = doorSession;
  DefineWindows(s);

  const StartupCommand command = ParseCommandTail(commandTail);
  // Known at once, so that a start-up message reaches the caller there.
  s.nodeOption = command.node;
  s.comOption = command.comLine;
  RefuseBadCommand(command);
  ReadConfigurationStart(s, command);

  // The board's own drop file for this node, as the board wrote its name.
  if (command.dropFileGiven) s.dropFilePath = command.dropFilePath;
  s.dropFileType = DropFileTypeFor(s.dropFilePath);
  if (!command.irqOption.empty()) s.irqOption = command.irqOption;
  if (!command.addrOption.empty()) s.addrOption = command.addrOption;
  if (command.ps2) serial::ComUsePS2Ports();
  if (!command.dropFileType.empty()) s.dropFileType = command.dropFileType;
  if (s.dropFileType.empty()) {
    StartupMessage("Drop file ( " + s.dropFilePath + " ) is of no kind this door reads!", 12);
    StartupMessage("Known: PCBOARD.SYS, DOOR.SYS, DOOR32.SYS, CALLINFO.BBS, DORINFOn.DEF", 14);
    StartupFailed(kExitNoDropFile);
  }
  s.networkMode = ShareLoaded();
  if (s.networkMode) SetShareRetry(5, 2);
  if (command.network) s.networkMode = true;

  inputState.inputColour = 11;
  inputState.keyboardTimeout = 300;

  s.missingFileMessage = "File not found - Please report to sysop!";

  if (s.dropFileType == "LOCAL") LocalLogon();
  for (const DropFileReader& reader : kDropFileReaders)
    if (s.dropFileType == reader.type) reader.read(s.irqOption, s.addrOption);

  s.chatCredit = 0;
}

void LocalLogon() {
  CallerRecord& c = callerRecord;
  doorSession.sysopFullName = doorSession.sysopFirstName + " " + doorSession.sysopLastName;
  MarkLocalSession();
  c.byteLimit = 999;

  WinClear(kStatusWindow);
  WinClear(kMainWindow);
  c.callerName = text::UpperCase(ConsoleAnswer("Please enter your full complete name", 14));
  const size_t blank = c.callerName.find(' ');
  c.firstName = c.callerName.substr(0, blank);
  c.lastName = blank == std::string::npos ? "" : c.callerName.substr(blank + 1);

  const std::string graphics = ConsoleAnswer("Do you want ANSI graphics (Y/N)", 10);
  c.graphics = !graphics.empty() && (graphics[0] == 'Y' || graphics[0] == 'y') ? 1 : 0;

  c.timeAllowed = kLocalTimeAllowed;
  c.comPort = 0;
  StartSessionClock();
  c.pageBell = -1;
  c.callerAlarm = -1;
  c.displayFlag = 0;
  c.printerFlag = 0;
  c.nodeNumber = doorSession.nodeOption > 0 ? static_cast<int16_t>(doorSession.nodeOption) : 1;

  outputState.currentFg = 7;
}

}  // namespace door
