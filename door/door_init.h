// Door start-up: the command line, configuration lines 1 to 4, the drop-file
// type, the options, file-sharing detection, and the local log-on; plus the
// small helpers used across the door.
#pragma once
#include <cstdint>
#include <string>

namespace door {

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

bool FileExists(const std::string& path);
std::string CutRange(const std::string& text, int first, int last);
std::string TrimBoth(const std::string& text);

int MultitaskerPresent();
uint16_t MultitaskerVideoBuffer();
int ShareLoaded();  // -1 loaded, 0 not
void SetShareRetry(int retries, int delay);

}  // namespace door
