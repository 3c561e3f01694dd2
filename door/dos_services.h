// What the door asks DOS about the machine it runs on: whether a file is
// there, the DESQview multitasker and its video buffer, and file sharing
// with its retries.
#pragma once
#include <cstdint>
#include <string>

namespace door {

bool FileExists(const std::string& path);

// DESQview's version times 100 (2.08 gives 208), 0 when none runs; asked
// once and remembered in doorSession.
int MultitaskerVersion();
bool MultitaskerPresent();
uint16_t MultitaskerVideoBuffer();

bool ShareLoaded();
void SetShareRetry(int retries, int delay);

}  // namespace door
