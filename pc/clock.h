// Time of day and date as the programs see them, and the BIOS timer tick.
//
// The clock is the real one unless PC_CLOCK / PC_DATE set it, or a test
// takes it over with SetManualClock and steps it with AdvanceClock. The BIOS
// tick (vector 08h, which counts 0040:006C and calls vector 1Ch) is due
// 18.2065 times per second of the clock; the tick count follows the time of
// day, so TIMER-style reads and the tick count agree.
#pragma once
#include <cstdint>
#include <string>

namespace pc {

constexpr double kTicksPerSecond = 1193182.0 / 65536.0;  // 18.2065 Hz

// Seconds since midnight, with fractions (0 <= s < 86400). A safe point.
double ClockSeconds();

struct Date {
  int year, month, day;
};
Date ClockDate();

// "hh:mm:ss" and "mm-dd-yyyy" of the current clock.
const char* ClockTimeText();
const char* ClockDateText();

// Takes the clock over for a test: time stands still at `secondsSinceMidnight`
// on `date` until AdvanceClock moves it (delivering the ticks that fall due).
void SetManualClock(double secondsSinceMidnight, Date date = {2026, 12, 22});
void AdvanceClock(double seconds);
// Back to the real (or PC_CLOCK) clock.
void SetRealClock();

// Real monotonic time, for device timing (baud pacing, hang-up detection).
uint64_t MonotonicNanos();

// --- For the machine --------------------------------------------------------
// Boot: PC_CLOCK ("HH:MM:SS", "HH:MM:SS@R") and PC_DATE ("YYYY-MM-DD"); empty
// or unreadable ones leave the real time or date. Sets the BIOS tick count.
void ClockBoot(const std::string& timeSetting, const std::string& dateSetting);
// Takes one timer tick that has fallen due and not been delivered yet.
bool ClockTakeDueTick();
// The monotonic time the next tick falls due (now when one is owed; never,
// UINT64_MAX, while a test holds the clock).
uint64_t NextTickNanos();

}  // namespace pc
