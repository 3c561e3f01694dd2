// The machine as the tests, fuzz targets and benchmarks run it: booted with
// settings that drive it from the harness (no display, a manual clock, no
// line on standard input) and a probe attached as its observer, which
// counts what the tests watch happen inside.
#pragma once
#include "pc/clock.h"
#include "pc/machine.h"
#include "pc/observer.h"

namespace testsupport {

struct MachineProbe {
  int idleBlocks = 0;          // times Idle() decided to block
  int waitsRanToTheirEnd = 0;  // the clock's real waits nothing ended sooner
  int speakerOns = 0;          // times the speaker turned on
  // Runs as Idle() is about to wait, after its last look (null: nothing):
  // a test raises a signal in that window.
  void (*onWaitEntry)() = nullptr;
};

// What the probe has seen since the last BootTestMachine.
inline MachineProbe machineProbe;

inline const pc::Observer kProbeObserver{
    [] { ++machineProbe.idleBlocks; },
    [] {
      if (machineProbe.onWaitEntry) machineProbe.onWaitEntry();
    },
    [] { ++machineProbe.waitsRanToTheirEnd; },
    [] { ++machineProbe.speakerOns; },
};

// A host time the test moves itself (Settings::hostTime): it stands still
// until the test moves `hostNanos`, and a pause the machine takes moves it
// on at once, so a wait at the host's edge (the grace after the board's
// hang-up, another node's lock on the log) takes no real time.
inline uint64_t hostNanos = 1'000'000'000'000;
inline const pc::HostTime kHostTimeTheTestMoves{
    [] { return hostNanos; },
    [](uint64_t nanos) { hostNanos += nanos; },
};

// A fresh machine: no display (PC_DISPLAY is taken as none), no lines
// unless the settings name some, a manual clock standing at 12:00:00 on
// 2026-12-22 (or at the settings' PC_CLOCK time and PC_DATE date), fresh
// memory and vectors, an empty exit chain, the probe's counts at zero.
inline void BootTestMachine(const pc::Settings& settings = pc::Settings{}) {
  pc::Settings s = settings;
  s.display = "none";
  s.manualClock = true;
  s.stdioLine = false;
  s.observer = &kProbeObserver;
  machineProbe = MachineProbe{};
  pc::Boot(s);
}

}  // namespace testsupport
