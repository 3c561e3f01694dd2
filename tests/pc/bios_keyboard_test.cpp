// The BIOS keyboard buffer and the typing of PC_KEYS scripts.
#include <gtest/gtest.h>

#include <string>

#include "pc/bios.h"
#include "pc/dos.h"
#include "pc/idle.h"
#include "pc/keyboard.h"
#include "pc/machine.h"
#include "tests/test_machine.h"

namespace pc {
namespace {

void BootWithKeys(const std::string& keys) {
  Settings settings;
  settings.display = "none";
  settings.keys = keys;
  testsupport::BootTestMachine(settings);
}

TEST(KeyBuffer, SixteenKeysInOrderTheNextOneDropped) {
  BootWithKeys("");
  for (int i = 0; i < kKeyBufferSize; ++i)
    EXPECT_TRUE(BiosPushKey(KeystrokeFor(static_cast<uint8_t>('a' + i))));
  EXPECT_FALSE(BiosPushKey(KeystrokeFor('z')));
  EXPECT_EQ(BiosKeyCount(), kKeyBufferSize);
  EXPECT_EQ(BiosPeekKey(), KeystrokeFor('a'));  // peeking takes nothing
  EXPECT_EQ(BiosPeekKey(), KeystrokeFor('a'));
  for (int i = 0; i < kKeyBufferSize; ++i)
    EXPECT_EQ(BiosReadKey(), KeystrokeFor(static_cast<uint8_t>('a' + i)));
  EXPECT_FALSE(BiosKeyWaiting());
  EXPECT_EQ(BiosPeekKey(), 0);
  BiosPushKey(kKeyEnter);
  BiosPushKey(kKeyEsc);
  BiosFlushKeys();
  EXPECT_FALSE(BiosKeyWaiting());
}

// A program that shows something between looks at the keyboard (a display
// file checking for an abort key) is not waiting: the script waits too.
TEST(KeyScript, PeeksBetweenOutputTakeNoScriptedKey) {
  BootWithKeys("ab");
  for (int line = 0; line < 30; ++line) {
    BiosTeletype(static_cast<uint8_t>('0' + line % 10));
    EXPECT_FALSE(BiosKeyWaiting()) << line;
  }
  EXPECT_EQ(BiosScriptKeysLeft(), 2u);
}

TEST(KeyScript, OneKeyPerWaitAndOnlyIntoAnEmptyBuffer) {
  BootWithKeys("ab{ENTER}");
  EXPECT_EQ(BiosReadKey(), KeystrokeFor('a'));  // blocked for a key: typed at once
  // A prompt polling with nothing else happening gets the next key...
  BiosTeletype('a');
  int polls = 0;
  while (!BiosKeyWaiting()) ASSERT_LT(++polls, 3);
  EXPECT_EQ(BiosKeyCount(), 1);
  // ...and no more while it is still unread.
  for (int i = 0; i < 5; ++i) EXPECT_TRUE(BiosKeyWaiting());
  EXPECT_EQ(BiosKeyCount(), 1);
  EXPECT_EQ(BiosReadKey(), KeystrokeFor('b'));
  EXPECT_EQ(BiosReadKey(), kKeyEnter);
  EXPECT_EQ(BiosScriptKeysLeft(), 0u);
}

TEST(KeyScript, WaitUsesUpOneWait) {
  BootWithKeys("a{WAIT}b");
  EXPECT_EQ(BiosReadKey(), KeystrokeFor('a'));
  EXPECT_FALSE(BiosKeyWaiting());  // looks
  EXPECT_FALSE(BiosKeyWaiting());  // waits: the {WAIT}
  EXPECT_TRUE(BiosKeyWaiting());   // waits again: b
  EXPECT_EQ(BiosReadKey(), KeystrokeFor('b'));
}

TEST(KeyScript, ReadingWhenNoKeyCanComeEndsTheProgram) {
  BootWithKeys("x");
  EXPECT_EQ(BiosReadKey(), KeystrokeFor('x'));
  try {
    BiosReadKey();
    FAIL() << "returned";
  } catch (const ProgramEnd& end) {
    EXPECT_EQ(end.code, 255);
  }
}

}  // namespace
}  // namespace pc
