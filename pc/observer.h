// What the machine tells whoever watches it run. A harness that drives the
// machine (a test, a fuzz target, a trace) attaches an observer through the
// settings it boots with, and so sees what happens inside without the
// machine ever asking whether it is watched: every run tells the hooks that
// are set, and none is set unless one is attached.
#pragma once

namespace pc {

struct Observer {
  // Idle() has decided to block: nothing changed since its last look.
  void (*idleBlocks)() = nullptr;
  // Idle() is about to wait, after its last look at the program's inputs
  // and signals (a signal raised here must still end the wait).
  void (*waitEntered)() = nullptr;
  // One of the clock's real waits lasted to its end, nothing (input, a
  // signal) ending it sooner.
  void (*waitRanToItsEnd)() = nullptr;
  // The speaker turned on (the sysop's terminal rings its bell).
  void (*speakerOn)() = nullptr;
};

// The observer the machine booted with (Settings::observer), or one with
// no hooks.
extern Observer observer;

inline void Tell(void (*hook)()) {
  if (hook) hook();
}

}  // namespace pc
