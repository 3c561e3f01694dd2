// The tty line: a serial device or one end of a pty, in raw mode. The
// programmed divisor, data bits and parity become the device's settings,
// DTR and RTS follow MCR, and DCD comes from the device where it reports
// its modem lines (a pty does not: there the carrier follows the line).
#include <fcntl.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "pc/line.h"
#include "pc/sysop_log.h"
#include "pc/tty_rate.h"

namespace pc {
namespace {

struct Speed {
  unsigned rate;
  speed_t code;
};
constexpr Speed kSpeeds[] = {
    {50, B50},       {75, B75},         {110, B110},   {134, B134},     {150, B150},
    {200, B200},     {300, B300},       {600, B600},   {1200, B1200},   {1800, B1800},
    {2400, B2400},   {4800, B4800},     {9600, B9600}, {19200, B19200}, {38400, B38400},
    {57600, B57600}, {115200, B115200},
};

}  // namespace

unsigned TtyRateFor(uint16_t divisor) {
  const unsigned latch = divisor ? divisor : 65536;
  return (115200 + latch / 2) / latch;
}

bool TtyTermiosFor(struct termios& t, uint16_t divisor, uint8_t lcr) {
  static const tcflag_t kSizes[] = {CS5, CS6, CS7, CS8};
  t.c_cflag =
      (t.c_cflag & ~tcflag_t{CSIZE | CSTOPB | PARENB | PARODD | CMSPAR}) | kSizes[lcr & 0x03];
  if (lcr & 0x04) t.c_cflag |= CSTOPB;
  if (lcr & 0x08) {
    t.c_cflag |= PARENB;
    if (!(lcr & 0x10)) t.c_cflag |= PARODD;  // LCR bit 4 selects even parity
    if (lcr & 0x20) t.c_cflag |= CMSPAR;     // stick parity: mark or space
  }
  const unsigned rate = TtyRateFor(divisor);
  for (const Speed& s : kSpeeds) {
    if (s.rate != rate) continue;
    // Input at the output's rate: no separate input rate left over from a
    // rate set as a number before.
    t.c_cflag &= ~tcflag_t{CIBAUD};
    cfsetispeed(&t, s.code);
    cfsetospeed(&t, s.code);
    return true;
  }
  return false;
}

void TtyLineSettings(void* context, uint16_t divisor, uint8_t lcr) {
  Line& l = *static_cast<Line*>(context);
  if (l.rawFd < 0) return;
  struct termios t {};
  if (tcgetattr(l.rawFd, &t) != 0) return;
  const bool named = TtyTermiosFor(t, divisor, lcr);
  bool taken = tcsetattr(l.rawFd, TCSANOW, &t) == 0;
  // A rate with no speed code of its own (14400; 2021 for divisor 57, a
  // 2000 bit/s caller's) is set as a number.
  if (taken && !named) taken = TtySetRate(l.rawFd, TtyRateFor(divisor));
  // The chip has no way to report it: the device keeps its settings, and
  // the sysop is told once per line.
  if (!taken && !l.settingsRefused) {
    l.settingsRefused = true;
    TellSysop(std::string("tty line: the device refused the programmed settings: ") +
                  std::strerror(errno),
              true);
  }
}

void TtyModemOutputs(void* context, bool dtr, bool rts) {
  Line& l = *static_cast<Line*>(context);
  if (l.rawFd < 0) return;
  int raise = (dtr ? TIOCM_DTR : 0) | (rts ? TIOCM_RTS : 0);
  int lower = (dtr ? 0 : TIOCM_DTR) | (rts ? 0 : TIOCM_RTS);
  if (raise) ioctl(l.rawFd, TIOCMBIS, &raise);
  if (lower) ioctl(l.rawFd, TIOCMBIC, &lower);
}

uint8_t TtyReadModemInputs(Line& l) {
  int bits = 0;
  if (l.rawFd < 0 || ioctl(l.rawFd, TIOCMGET, &bits) != 0) {
    l.deviceModem = false;
    return kModemDcd | kModemDsr | kModemCts;
  }
  return static_cast<uint8_t>(
      (bits & TIOCM_CD ? kModemDcd : 0) | (bits & TIOCM_RNG ? kModemRi : 0) |
      (bits & TIOCM_DSR ? kModemDsr : 0) | (bits & TIOCM_CTS ? kModemCts : 0));
}

bool OpenTtyLine(Line& line, const std::string& path, std::string& error) {
  line.kind = LineKind::Tty;
  int fd = open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    error = path + ": " + std::strerror(errno);
    return false;
  }
  struct termios raw {};
  if (tcgetattr(fd, &line.savedTermios) != 0) {
    error = path + " is not a terminal";
    close(fd);
    return false;
  }
  raw = line.savedTermios;
  cfmakeraw(&raw);
  raw.c_cflag |= CLOCAL | CREAD;    // DCD is watched, not obeyed by the driver
  raw.c_cflag &= ~tcflag_t{HUPCL};  // the board keeps the call when the door ends
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  if (tcsetattr(fd, TCSANOW, &raw) != 0) {
    error = path + ": raw mode refused: " + std::strerror(errno);
    close(fd);
    return false;
  }
  line.rawFd = fd;
  line.inFd = line.outFd = fd;
  line.ownsFds = true;
  line.nonBlocking = true;
  int bits = 0;
  line.deviceModem = ioctl(fd, TIOCMGET, &bits) == 0;
  return true;
}

}  // namespace pc
