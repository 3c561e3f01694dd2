// The sysop's function keys and the DOS shell.
#pragma once
#include <string>

namespace door {

// key: 0 followed by the scan code. inactivityDeadline: the input loop's
// keyboard deadline (second of the day), moved by the DOS shell.
void SysopKey(const std::string& key, long& inactivityDeadline);
void SaveScreen();
void RestoreScreen();

}  // namespace door
