// Door start-up: the command line, configuration lines 1 to 4, the drop-file
// type, the options, file-sharing detection, and the local log-on.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace door {

// The door session: configuration lines 1 to 4, the drop-file type, the
// port options, network mode, the windows, the application's identity
// texts and the time warnings given. One instance (door_state.h) for the
// life of the program.
struct DoorSession {
  // Door configuration file lines 1 to 4, each whole.
  std::string dropFilePath;
  std::string boardName;
  std::string sysopFirstName;
  std::string sysopLastName;
  std::string sysopFullName;

  // "PCB14", "PCB121", "PCB122", "DOORSYS", "DOOR32", "WILDCAT", "RBBS" or
  // "LOCAL".
  std::string dropFileType = "PCB14";
  std::string irqOption;   // the word beginning "IRQ=", or empty
  std::string addrOption;  // the word beginning "ADDR=&H", or empty
  bool networkMode = false;
  bool portOpen = false;    // the caller's port is open (start-up messages reach him)
  int nodeOption = 0;       // -N: the node when the drop file gives none; 0 none
  std::string comOption;    // -COM: the caller's line (a PC_COMn value), or empty
  int lineHandle = -1;      // the descriptor a DOOR32.SYS names, or -1
  bool lineTelnet = false;  // ...a telnet socket (comm type 2)
  int32_t portRate = 0;     // the rate the port opens at when not connectSpeed, or 0
  // The drop file is written back (by CloseDoor, or at the program's end
  // after the board's hang-up): once a session.
  bool droppedFileWritten = false;
  // The -COM line and the handle have been handed to the machine, for the
  // port that first needed the caller's line (HandOverCallerLine).
  bool lineHandedOver = false;
  // The caller's port opened for start-up messages alone, while portOpen
  // is not: 0 none; looked for once, at the first message.
  int messagePort = 0;
  bool messagePortSought = false;

  uint16_t videoSegment = 0xB800;
  int currentWindow = 1;
  std::string missingFileMessage = "File not found - Please report to sysop!";
  int chatCredit = 0;           // minutes of sysop chat given back to the caller
  int multitaskerVersion = -1;  // MultitaskerPresent's answer; -1 until asked

  // The configuration file, left open after line 4 for the application
  // (a pc file handle; 0 when closed).
  int configFile = 0;

  // Set by the application at start: the status line's title and the
  // farewell lines of CloseDoor.
  std::string programName;
  std::string programVersion;
  std::string exitMessage;
  int exitMessageColour = 0;
  std::string makerNotice;
  int makerNoticeColour = 0;

  // The last time warning given: 0, then 5, 3, 1; 99 once time-up has begun.
  int lastWarning = 0;

  // How the session is ending, for the sysop's log ("the caller quit");
  // set just before CloseDoor.
  std::string sessionEnd;

  // The pre-flight check (shopwick --check) runs the door's own start-up
  // steps: the drop-file reader opens no port, and start-up messages are
  // kept here instead of being told.
  bool preflight = false;
  std::vector<std::string> heldMessages;
};

// The command line's shape, as the door tells a sysop who gives an option
// it does not know.
extern const char kDoorUsage[];

// Reads the command tail (as DOS passes it) and starts the session. Ends
// the program when start-up fails, with the codes of startup_failure.h.
void DoorInit(const std::string& commandTail);
void LocalLogon();

// The command tail read as DoorInit reads it. First the options of a Linux
// board's menu entry are taken out with their values, as written: -D or
// -DROPFILE PATH (the drop file, over configuration line 1), -N or -NODE
// NUMBER (the node when the drop file gives none), -COM LINE (the caller's
// line, as a PC_COMn value); an empty value is none. Then, leading blanks removed and a-z
// upper-cased, the first word is the configuration file and the keywords
// are each cut out of the rest as found (a keyword inside a longer word
// counts).
struct StartupCommand {
  bool dropFileGiven = false;
  std::string dropFilePath;
  int node = 0;               // 0: none given
  std::string comLine;        // empty: none given
  std::string error;          // what is wrong with those options, if anything
  std::string unknownOption;  // the first other word that begins with "-", if any
  std::string configName;
  std::string irqOption;   // the word from "IRQ=" to the next blank
  std::string addrOption;  // the word from "ADDR=&H" to the next blank
  bool ps2 = false;
  bool network = false;
  std::string dropFileType;  // the last drop-file keyword in search order, or empty
  std::string rest;          // what is left once the keywords are cut out
};
StartupCommand ParseCommandTail(const std::string& commandTail);

// The drop-file type that the drop file's name implies, case-blind; empty
// for a name the door does not know.
std::string DropFileTypeFor(const std::string& dropFilePath);

}  // namespace door
