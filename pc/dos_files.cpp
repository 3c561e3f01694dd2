// Placeholder until DOS files land.
#include "pc/dos_files.h"
#include "pc/devices.h"

namespace pc {

void FilesReset() {}

}  // namespace pc
