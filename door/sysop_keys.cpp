// Placeholder until the sysop keys land: every key is ignored.
#include "door/sysop_keys.h"

void SysopKey(const std::string&, long&) {}
void SaveScreen() {}
void RestoreScreen() {}
