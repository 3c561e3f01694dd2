// A tty line's bit rate as the device reports it (termios2, which cannot
// share a file with <termios.h>): every programmed divisor's own rate,
// whether or not a speed code names it.
#include <asm/termbits.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <string>

#include "pc/machine.h"
#include "pc/ports.h"
#include "tests/test_machine.h"

namespace {

TEST(TtyRate, TheDeviceRunsAtTheDivisorsOwnRate) {
  const int master = posix_openpt(O_RDWR | O_NOCTTY);
  ASSERT_GE(master, 0);
  ASSERT_EQ(grantpt(master), 0);
  ASSERT_EQ(unlockpt(master), 0);
  const std::string path = ptsname(master);
  pc::Settings settings;
  settings.com[0] = "tty:" + path;
  testsupport::BootTestMachine(settings);
  const int slave = open(path.c_str(), O_RDWR | O_NOCTTY);  // to read the settings back
  ASSERT_GE(slave, 0);

  struct Case {
    uint16_t divisor;
    unsigned rate;
    bool number;  // no speed code names the rate
  };
  // In this order, so that a rate with a code follows one set as a number.
  const Case cases[] = {
      {8, 14400, true},   {48, 2400, false}, {57, 2021, true},
      {1, 115200, false}, {7, 16457, true},  {64, 1800, false},
  };
  for (const Case& c : cases) {
    pc::outp(0x3FB, 0x83);
    pc::outp(0x3F8, uint8_t(c.divisor));
    pc::outp(0x3F9, uint8_t(c.divisor >> 8));
    pc::outp(0x3FB, 0x03);
    struct termios2 t {};
    ASSERT_EQ(ioctl(slave, TCGETS2, &t), 0);
    EXPECT_EQ(t.c_ospeed, c.rate) << c.divisor;
    EXPECT_EQ(t.c_ispeed, c.rate) << c.divisor;
    EXPECT_EQ((t.c_cflag & CBAUD) == BOTHER, c.number) << c.divisor;
  }
  close(slave);
  testsupport::BootTestMachine();
  close(master);
}

}  // namespace
