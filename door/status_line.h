// The sysop's two-row status line and the time warnings.
#pragma once

namespace door {

void ShowStatusLine();
void CheckTimeWarnings(int minutes);

}  // namespace door
