// Any bit rate on a serial device, not only the few the termios speed codes
// name (14400, or 2021 for the PC's divisor 57, have none): Linux's
// termios2 with BOTHER. Kept apart from <termios.h>, whose declarations
// clash with the kernel's <asm/termbits.h> that termios2 needs.
#pragma once

namespace pc {

// Sets the device's input and output rate to `bitsPerSecond`, leaving its
// other settings as they are. False (errno set) when the device refuses.
bool TtySetRate(int fd, unsigned bitsPerSecond);

}  // namespace pc
