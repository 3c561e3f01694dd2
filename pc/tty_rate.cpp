// termios2 on its own: this file includes the kernel's terminal types and
// never <termios.h>.
#include "pc/tty_rate.h"

#include <asm/termbits.h>
#include <sys/ioctl.h>

namespace pc {

bool TtySetRate(int fd, unsigned bitsPerSecond) {
  struct termios2 t {};
  if (ioctl(fd, TCGETS2, &t) != 0) return false;
  t.c_cflag &= ~tcflag_t{CBAUD | CBAUD << IBSHIFT};
  t.c_cflag |= BOTHER | BOTHER << IBSHIFT;
  t.c_ispeed = bitsPerSecond;
  t.c_ospeed = bitsPerSecond;
  return ioctl(fd, TCSETS2, &t) == 0;
}

}  // namespace pc
