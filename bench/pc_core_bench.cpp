// The cost of the machine's safe points, which a serial driver's port I/O
// and every service pays: a port read (unmapped, and the PIC's mask), a
// software interrupt through a chain of hooks, and the BIOS tick with a 1Ch
// hook, against a plain function call doing the same work.
#include <benchmark/benchmark.h>

#include "pc/clock.h"
#include "pc/interrupts.h"
#include "pc/machine.h"
#include "pc/ports.h"
#include "tests/test_machine.h"

namespace {

pc::FarPointer chained[3];
int hookCalls = 0;

template <int N>
void Hook(pc::Registers& r) {
  ++hookCalls;
  pc::CallFar(chained[N], r);
}

__attribute__((noinline)) void PlainCall(pc::Registers& r) {
  ++hookCalls;
  benchmark::DoNotOptimize(r);
}

void BM_PlainFunctionCall(benchmark::State& state) {
  pc::Registers r;
  for (auto _ : state) PlainCall(r);
}
BENCHMARK(BM_PlainFunctionCall);

void BM_PortReadUnmapped(benchmark::State& state) {
  testsupport::BootTestMachine();
  for (auto _ : state) benchmark::DoNotOptimize(pc::inp(0x3FD));
}
BENCHMARK(BM_PortReadUnmapped);

void BM_PortReadPicMask(benchmark::State& state) {
  testsupport::BootTestMachine();
  for (auto _ : state) benchmark::DoNotOptimize(pc::inp(0x21));
}
BENCHMARK(BM_PortReadPicMask);

// Int 21h 30h with three hooks in front of DOS, as a driver and two more
// resident programs would chain.
void BM_IntThroughThreeHooks(benchmark::State& state) {
  testsupport::BootTestMachine();
  chained[0] = pc::GetVector(0x21);
  pc::SetVector(0x21, pc::RegisterEntry(Hook<0>));
  chained[1] = pc::GetVector(0x21);
  pc::SetVector(0x21, pc::RegisterEntry(Hook<1>));
  chained[2] = pc::GetVector(0x21);
  pc::SetVector(0x21, pc::RegisterEntry(Hook<2>));
  pc::Registers r;
  for (auto _ : state) {
    r.ax = 0x3000;
    pc::Int(0x21, r);
  }
}
BENCHMARK(BM_IntThroughThreeHooks);

// One clock second: 18 or 19 ticks, each through 08h, a 1Ch hook and EOI.
void BM_TickDeliveryPerClockSecond(benchmark::State& state) {
  testsupport::BootTestMachine();
  chained[0] = pc::GetVector(0x1C);
  pc::SetVector(0x1C, pc::RegisterEntry(Hook<0>));
  for (auto _ : state) pc::AdvanceClock(1.0);
}
BENCHMARK(BM_TickDeliveryPerClockSecond);

}  // namespace

BENCHMARK_MAIN();
