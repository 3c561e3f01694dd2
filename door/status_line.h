// The sysop's two-row status line and the time warnings.
#pragma once

void ShowStatusLine();
void CheckTimeWarnings(int minutes);
