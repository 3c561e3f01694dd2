// The speaker through its ports: channel 2's divisor, port 61h's gate and
// speaker bits, one bell each time the speaker turns on.
#include "pc/speaker.h"

#include <gtest/gtest.h>

#include "pc/machine.h"
#include "pc/ports.h"
#include "tests/test_machine.h"

namespace {

TEST(Speaker, ProgrammingChannel2SetsTheDivisor) {
  testsupport::BootTestMachine();
  pc::outp(0x43, 0xB6);  // channel 2, low then high byte, square wave
  pc::outp(0x42, 0x00);
  pc::outp(0x42, 0x0F);
  EXPECT_EQ(pc::SpeakerDivisor(), 0x0F00);
  pc::outp(0x42, 0x00);
  pc::outp(0x42, 0x28);
  EXPECT_EQ(pc::SpeakerDivisor(), 0x2800);
}

TEST(Speaker, OneBellEachTimeItTurnsOn) {
  testsupport::BootTestMachine();
  struct Step {
    uint8_t port61;
    bool on;
    int bells;
  };
  const Step steps[] = {
      {0x01, false, 0},                   // the gate alone drives no sound
      {0x03, true, 1},  {0x03, true, 1},  // staying on is the same tone
      {0x4B, true, 1},                    // other bits change nothing
      {0x00, false, 1}, {0x02, false, 1}, {0x03, true, 2},
  };
  for (const Step& s : steps) {
    pc::outp(0x61, s.port61);
    EXPECT_EQ(pc::SpeakerOn(), s.on) << int(s.port61);
    EXPECT_EQ(testsupport::machineProbe.speakerOns, s.bells) << int(s.port61);
  }
  EXPECT_EQ(pc::inp(0x61) & 0x03, 0x03);  // read back as written
}

TEST(Speaker, Port61RefreshBitToggles) {
  testsupport::BootTestMachine();
  const uint8_t first = pc::inp(0x61) & 0x10;
  EXPECT_NE(pc::inp(0x61) & 0x10, first);  // delay loops wait for it to flip
}

}  // namespace
