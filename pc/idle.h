// Idling: a program that polls with nothing changing costs no CPU.
//
// Idle() is a safe point that also pushes pending output out (display,
// lines). When nothing has changed since the previous Idle() (no input, no
// device activity, no screen change), it blocks in poll() on every input the
// machine owns (terminal, lines) until input arrives, a device's wake-up
// time comes or the next timer tick is due. The keyboard-waiting service
// counts as a poll too: a run of "no key" answers with nothing changing
// idles the same way.
#pragma once
#include <cstdint>

namespace pc {

void Idle();

// Something changed (a device got data, a program wrote a byte): the next
// Idle() does not block.
void NoteActivity();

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
void RemoveIdleHook(int id);

// A device asks to be woken no later than this monotonic time.
void WakeAt(uint64_t monotonicNanos);

}  // namespace pc
