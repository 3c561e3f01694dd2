// Idling: a program that polls with nothing changing costs no CPU.
//
// Idle() is a safe point that also pushes pending output out (display,
// lines). When nothing has changed since the previous Idle() (no input, no
// device activity, no screen change), it blocks in poll() on every input the
// machine owns (terminal, lines) until input arrives, a device's wake-up
// time comes or the next timer tick is due. On a manual clock it does not
// block: with nothing ready, the clock runs on to that time at once (a
// stepped clock as far as its steps allow; with none left it blocks until
// input or a step comes). The board's hang-up signal ends a block at once,
// even one that lands just before it. The keyboard-waiting service
// counts as a poll too: a run of "no key" answers with nothing changing
// idles the same way.
#pragma once
#include <cstdint>

namespace pc {

void Idle();

// A wait loop that has nothing of its own due before machine time
// `clockNanos` (its next time-out or clock change; UINT64_MAX: none) says so
// at the top of its pass, before it looks at the clock: until then, when
// the loop idles (IdleQuiet) or polls for keys (NotePollWithNothing) with
// nothing changed, the machine may sleep through timer ticks to that time,
// a device's wake-up time or input, and runs the ticks it slept through as
// it wakes. The pass's own changes before its first look keep it; a change
// after that, a key taken, a plain Idle() or the time itself ends it (0
// ends it too); when the time comes the loop gets its pass at once (the
// next wait only looks). A device or hook that needs a look sooner asks for
// it with WakeAt or LookWithin.
void QuietUntil(uint64_t clockNanos);
// Idle() that keeps the quiet time.
void IdleQuiet();
// One Idle() for a wait with nothing of its own due before `clockNanos`
// (UINT64_MAX: nothing; a device's wake-up, input or a signal ends it):
// with nothing changed it may sleep through timer ticks to that time, and
// runs the ticks it slept through as it wakes. It leaves no quiet time
// behind, as Idle() does.
void IdleUntil(uint64_t clockNanos);

// Something changed (a device got data, a program wrote a byte, a key was
// pushed): the next Idle() does not block. Inline: the UART notes every
// byte it sends.
inline void NoteActivity();

// For a service that answers a poll with "nothing" (the keyboard-waiting
// service when no key is there): the poll then counts as an Idle(). The
// first such answer after a change only looks (hooks, display, a poll()
// that does not wait); the next with nothing changed in between blocks as
// Idle() does. So a loop of "key waiting?" alone costs no CPU, while a loop
// that also does work (NoteActivity) never waits. A compute loop that
// checks for a key and changes nothing would wait a tick per check: call
// this only from services a program polls while it waits.
// A program that stays busy (changes between its polls) looks for real at
// most every millisecond or so: between those looks a poll answers from what
// the last one saw, costs no system call and pushes no output out. On the
// manual clock every poll looks.
void NotePollWithNothing();
// True when the next NotePollWithNothing() will look at the inputs: nothing
// changed since the last look, or the last one was a while ago.
bool TimeToLook();

// Inputs for poll(). `ready` runs at a safe point when poll reports events.
struct PollSource {
  int fd = -1;
  short events = 0;
  void (*ready)(void* context, short revents) = nullptr;
  void* context = nullptr;
};
int AddPollSource(const PollSource& source);  // gives an id
void SetPollEvents(int id, short events);
void RemovePollSource(int id);

// Work for idle time (a line writes its collected output).
int AddIdleHook(void (*hook)(void* context), void* context);
// Runs the idle work now, without waiting: before the machine stops running
// the program for a while (a child on the sysop's terminal), so what the
// program has said reaches the lines first.
void RunIdleHooks();
void RemoveIdleHook(int id);

// A device asks to be woken no later than this machine time (ClockNanos).
void WakeAt(uint64_t clockNanos);
// Something outside the machine that poll() cannot wait for (a serial
// device's modem lines, another program's lock on a file) asks for a look
// within `nanos` of real time: the next block ends by then whatever the
// clock does (a stepped clock with no step left stands still meanwhile; the
// manual clock runs on no further). Asked before each block that needs it.
void LookWithin(uint64_t nanos);

// --- For the machine ---------------------------------------------------------
// No sources, hooks or wake-up times (Boot); ids are not reused.
void IdleReset();

// --- For NoteActivity's inline part -------------------------------------------
struct Activity {
  bool noted = true;  // since the last Idle()
};
extern Activity activity;

inline void NoteActivity() {
  activity.noted = true;
}

}  // namespace pc
