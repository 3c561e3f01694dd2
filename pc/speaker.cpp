// Timer channel 2 and port 61h: the PC speaker, heard as the terminal bell.
#include "pc/speaker.h"

#include "pc/bits.h"
#include "pc/clock.h"
#include "pc/devices.h"
#include "pc/display.h"
#include "pc/observer.h"
#include "pc/ports.h"

namespace pc {

namespace {

constexpr uint8_t kGate2 = 0x01;          // port 61h bit 0: timer 2 gate
constexpr uint8_t kSpeakerData = 0x02;    // bit 1: speaker follows timer 2
constexpr uint8_t kRefreshToggle = 0x10;  // bit 4: flips on every read (delay loops)
constexpr uint8_t kTimer2Output = 0x20;   // bit 5: timer 2's output
constexpr double kTimerHz = 1193182.0;

struct Counter {
  uint16_t reload = 0;  // 0: 65536
  uint8_t access = 3;   // 1 low byte, 2 high byte, 3 low then high
  uint8_t mode = 3;
  bool highNext = false;  // low-then-high access: the next byte is the high one
  bool latched = false;
  uint16_t latch = 0;
  bool readHighNext = false;
  uint64_t loadedAt = 0;
};

struct Speaker {
  Counter counter[3];
  uint8_t portB = 0;
  bool refresh = false;
  uint64_t soundedAt = 0;  // when the terminal bell last rang
};

// Tones this close together are one beep: the door's bell is two short
// tones, and a terminal has only the one bell sound.
constexpr uint64_t kOneBeepNanos = 250'000'000;

Speaker speaker;

uint16_t CurrentCount(const Counter& c) {
  const double period = c.reload ? c.reload : 65536.0;
  const double elapsed = double(ClockNanos() - c.loadedAt) * 1e-9 * kTimerHz;
  const double count = period - (elapsed - double(uint64_t(elapsed / period)) * period);
  return uint16_t(count);
}

uint8_t TimerRead(void*, uint16_t offset) {
  if (offset == 3) return 0xFF;
  Counter& c = speaker.counter[offset];
  const uint16_t value = c.latched ? c.latch : CurrentCount(c);
  uint8_t byte;
  if (c.access == 1) {
    byte = LowByte(value);
    c.latched = false;
  } else if (c.access == 2) {
    byte = HighByte(value);
    c.latched = false;
  } else {
    byte = c.readHighNext ? HighByte(value) : LowByte(value);
    if (c.readHighNext) c.latched = false;
    c.readHighNext = !c.readHighNext;
  }
  return byte;
}

void TimerWrite(void*, uint16_t offset, uint8_t value) {
  if (offset == 3) {
    const int channel = value >> 6;
    if (channel == 3) return;  // read-back command: not used
    Counter& c = speaker.counter[channel];
    const uint8_t access = (value >> 4) & 3;
    if (access == 0) {  // latch the count for reading
      c.latch = CurrentCount(c);
      c.latched = true;
      c.readHighNext = false;
      return;
    }
    c.access = access;
    c.mode = (value >> 1) & 7;
    c.highNext = false;
    c.readHighNext = false;
    return;
  }
  Counter& c = speaker.counter[offset];
  if (c.access == 1) {
    c.reload = value;
  } else if (c.access == 2) {
    c.reload = uint16_t(value << 8);
  } else if (!c.highNext) {
    c.reload = (c.reload & 0xFF00) | value;
    c.highNext = true;
    return;  // the count starts when the high byte follows
  } else {
    c.reload = uint16_t((c.reload & 0x00FF) | (value << 8));
    c.highNext = false;
  }
  c.loadedAt = ClockNanos();
}

uint8_t PortBRead(void*, uint16_t) {
  speaker.refresh = !speaker.refresh;
  uint8_t value = speaker.portB & 0x0F;
  if (speaker.refresh) value |= kRefreshToggle;
  const Counter& c = speaker.counter[2];
  if ((speaker.portB & kGate2) && CurrentCount(c) > (c.reload ? c.reload : 65536) / 2)
    value |= kTimer2Output;
  return value;
}

void PortBWrite(void*, uint16_t, uint8_t value) {
  const bool wasOn = SpeakerOn();
  speaker.portB = value;
  if (!wasOn && SpeakerOn()) {
    Tell(observer.speakerOn);
    const uint64_t now = ClockNanos();
    if (speaker.soundedAt == 0 || now - speaker.soundedAt >= kOneBeepNanos) {
      speaker.soundedAt = now;
      DisplayBell();
    }
  }
}

}  // namespace

void SpeakerReset() {
  speaker = Speaker{};
}

void SpeakerBoot() {
  const uint64_t now = ClockNanos();
  for (Counter& c : speaker.counter) c.loadedAt = now;
  MapPorts(0x40, 4, {TimerRead, TimerWrite, nullptr});
  MapPorts(0x61, 1, {PortBRead, PortBWrite, nullptr});
}

bool SpeakerOn() {
  return (speaker.portB & (kGate2 | kSpeakerData)) == (kGate2 | kSpeakerData);
}

uint16_t SpeakerDivisor() {
  return speaker.counter[2].reload;
}

}  // namespace pc
