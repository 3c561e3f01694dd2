// Door start-up: the command line, configuration lines 1 to 4, the drop-file
// type, the options, file-sharing detection, and the local log-on; plus the
// small helpers used across the door.
#pragma once
#include <cstdint>
#include <string>

// Reads the command tail (as DOS passes it) and starts the session. Ends
// the program (exit code 1) when start-up fails.
void DoorInit(const std::string& commandTail);
void LocalLogon();
// A start-up message for the sysop's console (standard error): at once with
// no display, otherwise once the program has ended.
void StartupMessageToConsole(const std::string& text);

// The command tail read as DoorInit reads it: leading blanks removed, a-z
// upper-cased, the first word the configuration file, then the keywords,
// each cut out of the rest as it is found (a keyword inside a longer word
// counts).
struct StartupCommand {
  std::string configName;
  std::string irqOption;   // the word from "IRQ=" to the next blank
  std::string addrOption;  // the word from "ADDR=&H" to the next blank
  bool ps2 = false;
  bool network = false;
  std::string dropFileType;  // the last drop-file keyword in search order, or empty
  std::string rest;          // what is left once the keywords are cut out
};
StartupCommand ParseCommandTail(const std::string& commandTail);

// The drop-file type that the drop file's name implies (configuration line 1).
std::string DropFileTypeFor(const std::string& dropFilePath);

bool FileExists(const std::string& path);
std::string CutRange(const std::string& text, int first, int last);
std::string TrimBoth(const std::string& text);

int MultitaskerPresent();
uint16_t MultitaskerVideoBuffer();
int ShareLoaded();  // -1 loaded, 0 not
void SetShareRetry(int retries, int delay);
