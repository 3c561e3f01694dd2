// CPU used by a door waiting at an input prompt: a local session sits in
// InputLine for 5 s of real time with no key, then Enter arrives. The
// cpu_percent counter is the process CPU time over the wall time of the wait
// (target: under 1).
#include <benchmark/benchmark.h>
#include <time.h>

#include <cstdint>
#include <string>

#include "door/caller_output.h"
#include "door/caller_record.h"
#include "door/door_state.h"
#include "door/line_input.h"
#include "door/local_windows.h"
#include "pc/bios.h"
#include "pc/clock.h"
#include "pc/idle.h"
#include "pc/machine.h"
#include "tests/door_defaults.h"
#include "tests/test_machine.h"

using namespace door;

namespace {

constexpr uint64_t kWaitNanos = 5'000'000'000;
constexpr uint16_t kEnter = 0x1C0D;

double ProcessCpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

struct KeyLater {
  uint64_t due = 0;
  bool typed = false;
};

void TypeEnterWhenDue(void* context) {
  auto* key = static_cast<KeyLater*>(context);
  if (!key->typed && pc::ClockNanos() >= key->due) {
    pc::BiosPushKey(kEnter);
    key->typed = true;
  }
}

void LocalSession() {
  testsupport::BootTestMachine();
  pc::SetRealClock();
  door::ResetState();
  testsupport::SetDoorDefaults();
  callerRecord.sessionDeadline = (CurrentMinuteOfDay() + 60) % 1440;
}

void BM_IdleAtInputPrompt(benchmark::State& state) {
  double cpu = 0, wall = 0;
  for (auto _ : state) {
    LocalSession();
    KeyLater key;
    int hook = pc::AddIdleHook(&TypeEnterWhenDue, &key);
    uint64_t start = pc::ClockNanos();
    key.due = start + kWaitNanos;
    pc::WakeAt(key.due);
    double cpuStart = ProcessCpuSeconds();
    InputLine("Command: ", {.maxLength = 8, .promptColour = 14});
    cpu += ProcessCpuSeconds() - cpuStart;
    wall += static_cast<double>(pc::ClockNanos() - start) / 1e9;
    pc::RemoveIdleHook(hook);
  }
  state.counters["cpu_percent"] = 100.0 * cpu / wall;
  state.counters["wall_s"] = wall / static_cast<double>(state.iterations());
}
BENCHMARK(BM_IdleAtInputPrompt)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
