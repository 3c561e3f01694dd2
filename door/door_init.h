// Door start-up: the command line, configuration lines 1 to 4, the drop-file
// type, the options, file-sharing detection, and the local log-on; plus the
// small helpers used across the door.
#pragma once
#include <string>

// Reads the command tail (as DOS passes it) and starts the session. Ends
// the program (exit code 1) when start-up fails.
void DoorInit(const std::string& commandTail);
void LocalLogon();

bool FileExists(const std::string& path);
std::string CutRange(const std::string& text, int first, int last);
std::string TrimBoth(const std::string& text);

int MultitaskerPresent();
uint16_t MultitaskerVideoBuffer();
int ShareLoaded();  // -1 loaded, 0 not
void SetShareRetry(int retries, int delay);
