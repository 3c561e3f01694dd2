// The machine's one clock: machine time, the time of day and date the
// programs see, and the BIOS timer tick.
//
// Everything that measures time in the machine reads ClockNanos: the tick,
// the time of day, the speaker's timer, a UART's baud pacing, a line's
// stalled-caller limit and its give-up at program end, the display's redraw
// interval and the keyboard decoder's Esc wait. Every deadline handed to
// WakeAt is in the same time. (Only waits at the host's edges that no
// program sees are in real time, HostNanos: a slow terminal's write, a tcp:
// connect, the reads of a serial device's modem lines, the sysop's log's
// wait for another node's lock, and the grace a program has to end after
// the board's hang-up.)
// The clock runs in one of three ways:
// - real: real time since boot, times PC_CLOCK's rate (@R), starting at
//   PC_CLOCK's time of day (or the real one);
// - manual (tests): it stands still until SetManualClock / AdvanceClock move
//   it, or until the machine idles with nothing ready: an idle machine then
//   runs on to its next deadline (the next tick or a device's wake-up time)
//   at once instead of waiting for it, unless the program's idle point has
//   a look asked for (LookWithin: something that happens in real time,
//   such as another program's lock): then it runs on no faster than real
//   time;
// - stepped (PC_CLOCK=HH:MM:SS@fd:N): manual, but an idle machine runs on
//   only as far as the steps read from descriptor N allow (each line a
//   number of seconds; end of file: as far as it likes). With nothing left
//   to run on to, an idle machine waits for input, a step or a signal, its
//   clock standing still however long that takes: whoever writes the steps
//   decides when the program's time passes, as a test steps QEMU's virtual
//   clock.
// The BIOS tick (vector 08h, which counts 0040:006C and calls vector 1Ch) is
// due 18.2065 times per second of the clock; the tick count follows the time
// of day, so TIMER-style reads and the tick count agree.
#pragma once
#include <poll.h>

#include <cstddef>
#include <cstdint>
#include <string>

namespace pc {

constexpr double kTicksPerSecond = 1193182.0 / 65536.0;  // 18.2065 Hz

// The host's monotonic time in nanoseconds, whatever the machine's clock
// does: for the waits at the host's edges above.
uint64_t HostNanos();
// A pause of `nanos` of the host's time, for a wait at the host's edge that
// no poll() can end (another node's lock on the sysop's log).
void HostPause(uint64_t nanos);

// The host's time as the machine reads it: the monotonic clock and a real
// pause, unless the harness that boots the machine attaches a time of its
// own (Settings::hostTime), which it moves itself, as a test VFS hands
// SQLite its time and its sleep. Either hook may be null: the host's own.
struct HostTime {
  uint64_t (*now)() = nullptr;
  void (*pause)(uint64_t nanos) = nullptr;
};

// Machine time in nanoseconds. Never goes back (not across SetManualClock
// or Boot either) and is never 0, so a record can keep 0 for "not set".
uint64_t ClockNanos();

// Seconds since midnight, with fractions (0 <= s < 86400). A safe point.
double ClockSeconds();

struct Date {
  int year, month, day;
};
Date ClockDate();

// "hh:mm:ss" and "mm-dd-yyyy" of the current clock.
std::string ClockTimeText();
std::string ClockDateText();

// Takes the clock over for a test: time stands still at `secondsSinceMidnight`
// on `date` until AdvanceClock moves it (delivering the ticks that fall due)
// or an idle machine runs it on to its next deadline.
void SetManualClock(double secondsSinceMidnight, Date date = {2026, 12, 22});
void AdvanceClock(double seconds);
// Back to the clock the settings gave: real, or PC_CLOCK's (its steps so
// far kept).
void SetRealClock();
// Manual or stepped.
bool ClockIsManual();

// The one way the machine waits: poll() on `fds` until one is ready, machine
// time reaches `until` or `lookWithinNanos` of real time have passed
// (UINT64_MAX: no deadline, no such bound). On the real clock it blocks for
// the real time that is; on the manual clock it looks, and when nothing is
// ready it moves the clock to `until` (or as far as the look's bound, on a
// stepped clock no further than the steps allow): at once, or where
// `realPace` and a bound is given, no faster than real time. With nothing to move to
// (no deadline and no bound, or a stepped clock with no step left) it
// blocks until something is ready or the bound has passed, the clock
// standing still. Gives poll()'s result (-1 with EINTR when a signal ended
// the wait: the board's hang-up is let in only here, PollLettingHangUpIn).
int ClockPoll(pollfd* fds, size_t count, uint64_t until, uint64_t lookWithinNanos,
              bool realPace = false);

// --- For the machine --------------------------------------------------------
// Boot: PC_CLOCK ("HH:MM:SS", "HH:MM:SS@R", "HH:MM:SS@fd:N") and PC_DATE
// ("YYYY-MM-DD"); empty or unreadable ones leave the real time or date.
// Sets the BIOS tick count. A stepped clock's descriptor is watched by
// every ClockPoll, whatever else the wait is for.
void ClockBoot(const std::string& timeSetting, const std::string& dateSetting);
// Boot: the host time the settings attach (null: the host's own).
void AttachHostTime(const HostTime* time);
// Takes one timer tick that has fallen due and not been delivered yet.
bool ClockTakeDueTick();
// The machine time the next tick falls due (now when one is owed).
uint64_t NextTickNanos();

}  // namespace pc
