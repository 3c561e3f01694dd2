// Placeholder until the display lands.
#include "pc/display.h"
#include "pc/devices.h"

namespace pc {

void VideoBiosBoot(const Settings&) {}
void KeyboardBoot(const Settings&) {}
void DisplayBoot(const Settings&) {}
void DisplayShutdown(const std::string&) {}
bool DisplaySuspendTerminal() { return false; }
void DisplayResumeTerminal() {}
void DisplayFlush() {}
void DisplayInvalidate() {}
void DisplayBell() {}
bool DisplayPresent() { return false; }

}  // namespace pc
