// The BIOS keyboard: the 16-key buffer, the key services, and the typing of
// PC_KEYS scripts one key at a time as the program waits for input.
#include <cstring>
#include <vector>

#include "pc/bios.h"
#include "pc/bios_services.h"
#include "pc/clock.h"
#include "pc/devices.h"
#include "pc/display.h"
#include "pc/dos.h"
#include "pc/idle.h"
#include "pc/interrupts.h"
#include "pc/keyboard.h"
#include "pc/machine.h"
#include "pc/terminal.h"

namespace pc {

namespace {

struct KeyboardState {
  uint16_t buffer[kKeyBufferSize] = {};
  int head = 0;  // the next key to read
  int count = 0;
  std::vector<uint16_t> script;  // PC_KEYS, still to be typed from `next` on
  size_t next = 0;
  // The screen at the last "no key" answer: the same screen at the next one
  // means the program did nothing in between but ask again, so it waits.
  Frame lastLook;
};
KeyboardState keyboard;

uint16_t TakeKey() {
  uint16_t key = keyboard.buffer[keyboard.head];
  keyboard.head = (keyboard.head + 1) % kKeyBufferSize;
  --keyboard.count;
  keyboard.lastLook.valid = false;  // the program has something to do now
  QuietUntil(0);                    // and the wait it was in is over
  return key;
}

// The program waits for input: with nothing in the buffer, the script's
// next key is typed (a {WAIT} uses the wait up without a key).
void TypeScriptKey() {
  if (keyboard.count > 0 || keyboard.next >= keyboard.script.size()) return;
  uint16_t key = keyboard.script[keyboard.next++];
  if (key != 0) BiosPushKey(key);
}

bool SameScreen(const Frame& a, const Frame& b) {
  return a.valid && b.valid && std::memcmp(a.cells, b.cells, sizeof a.cells) == 0 &&
         a.cursorRow == b.cursorRow && a.cursorColumn == b.cursorColumn;
}

// A script types on looks that see the screen settled, so while it has
// keys left the machine looks at every tick, and never sleeps through them.
void LookEveryTick(void*) {
  if (keyboard.next < keyboard.script.size()) WakeAt(NextTickNanos());
}

}  // namespace

void KeyboardReset() {
  keyboard = KeyboardState{};
}

void KeyboardBoot(const Settings& settings) {
  keyboard.script = ParseKeyScript(settings.keys);
  if (!keyboard.script.empty()) AddIdleHook(LookEveryTick, nullptr);
}

bool BiosPushKey(uint16_t key) {
  if (keyboard.count == kKeyBufferSize) {
    DisplayBell();  // as the PC beeps at a full buffer
    return false;
  }
  keyboard.buffer[(keyboard.head + keyboard.count) % kKeyBufferSize] = key;
  ++keyboard.count;
  NoteActivity();
  return true;
}

bool BiosKeyWaiting() {
  SafePoint();
  if (TimeToLook()) TerminalTakeInput();
  DisplayFlushIfDue();
  if (keyboard.count > 0) return true;
  // Only a script still to type needs to know whether the program waits.
  if (keyboard.next < keyboard.script.size()) {
    Frame screen = CaptureFrame();
    bool waiting = SameScreen(screen, keyboard.lastLook);
    keyboard.lastLook = screen;
    if (waiting) {
      TypeScriptKey();
      if (keyboard.count > 0) return true;
    }
  }
  NotePollWithNothing();  // a run of these with nothing changing idles
  return keyboard.count > 0;
}

uint16_t BiosPeekKey() {
  return BiosKeyWaiting() ? keyboard.buffer[keyboard.head] : 0;
}

uint16_t BiosReadKey() {
  for (;;) {
    // Nothing of the program's own changes until a key comes: the machine
    // sleeps through the ticks (run as it wakes) unless the program hooked
    // them.
    const bool quiet = !BiosTimerHooked();
    if (quiet) QuietUntil(UINT64_MAX);
    if (BiosKeyWaiting()) return TakeKey();
    TypeScriptKey();
    if (keyboard.count > 0) return TakeKey();
    if (TerminalInputEnded() && keyboard.next >= keyboard.script.size()) EndForWantOfKeys();
    if (quiet)
      IdleQuiet();
    else
      Idle();
  }
}

void BiosFlushKeys() {
  keyboard.head = 0;
  keyboard.count = 0;
}

int BiosKeyCount() {
  return keyboard.count;
}

size_t BiosScriptKeysLeft() {
  return keyboard.script.size() - keyboard.next;
}

}  // namespace pc
