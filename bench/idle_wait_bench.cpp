// A program waiting in BiosReadKey on a machine whose sysop terminal is a
// pty: the CPU it uses while it waits (cpu_percent: process CPU time over
// wall time; target well under 1), and the time from a byte written to the
// pty to the key being returned (the manual time; it must not wait for a
// timer tick, about 55 ms). Then the built shopedit on a pty of its own,
// left in its menu and at a field (the store name): its CPU (schedstat)
// and wake-ups (context switches) a second over kEditorIdleSeconds.
// IDLE_WAIT_EDITOR names another shopedit to measure (a build before).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "bench/bench_figures.h"
#include "pc/bios.h"
#include "pc/devices.h"
#include "pc/machine.h"
#include "tests/pty_session.h"

namespace {

// Real time, for measuring: the machine's clock is the programs'.
uint64_t WallNanos() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return uint64_t(t.tv_sec) * 1000000000u + uint64_t(t.tv_nsec);
}

double ProcessCpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

// The far side of the sysop's terminal: a thread that types a key when
// asked (after a delay) and reads away whatever the display draws.
struct PtyKeyboard {
  int master = -1;
  std::string slavePath;
  std::atomic<uint64_t> typeAfterNanos{0};  // 0: nothing asked
  std::atomic<uint64_t> typedAt{0};
  std::atomic<bool> stop{false};
  std::thread far;

  PtyKeyboard() {
    master = posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) std::abort();
    slavePath = ptsname(master);
    far = std::thread([this] { Run(); });
  }
  ~PtyKeyboard() {
    stop = true;
    far.join();
    close(master);
  }
  void Run() {
    while (!stop) {
      struct pollfd p = {master, POLLIN, 0};
      if (poll(&p, 1, 1) > 0) {
        char buffer[4096];
        if (read(master, buffer, sizeof buffer) < 0)
          std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
      uint64_t delay = typeAfterNanos.exchange(0);
      if (delay == 0) continue;
      std::this_thread::sleep_for(std::chrono::nanoseconds(delay));
      typedAt = WallNanos();
      if (write(master, "k", 1) != 1) std::abort();
    }
  }
};

PtyKeyboard& Keyboard() {
  static PtyKeyboard keyboard;
  return keyboard;
}

void BootOnPty() {
  pc::Settings settings;
  settings.display = Keyboard().slavePath;
  pc::Boot(settings);
}

void BM_WaitingForAKeyCpu(benchmark::State& state) {
  BootOnPty();
  const uint64_t waitNanos = static_cast<uint64_t>(state.range(0)) * 1'000'000;
  double cpu = 0, wall = 0;
  for (auto _ : state) {
    const double cpuBefore = ProcessCpuSeconds();
    const uint64_t before = WallNanos();
    Keyboard().typeAfterNanos = waitNanos;
    benchmark::DoNotOptimize(pc::BiosReadKey());
    const double seconds = static_cast<double>(WallNanos() - before) / 1e9;
    cpu += ProcessCpuSeconds() - cpuBefore;
    wall += seconds;
    state.SetIterationTime(seconds);
  }
  state.counters["cpu_percent"] = 100.0 * cpu / wall;
  pc::DisplayShutdown("");
}
BENCHMARK(BM_WaitingForAKeyCpu)
    ->Arg(3000)
    ->Iterations(2)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

void BM_KeyLatency(benchmark::State& state) {
  BootOnPty();
  for (auto _ : state) {
    Keyboard().typeAfterNanos = 7'000'000;  // not in step with the tick
    benchmark::DoNotOptimize(pc::BiosReadKey());
    const uint64_t returned = WallNanos();
    state.SetIterationTime(static_cast<double>(returned - Keyboard().typedAt) / 1e9);
  }
  pc::DisplayShutdown("");
}
BENCHMARK(BM_KeyLatency)->Iterations(100)->UseManualTime()->Unit(benchmark::kMicrosecond);

constexpr double kEditorIdleSeconds = 5;

// CPU time (ns, as the scheduler counts it) and context switches of a
// process.
// Reads what the editor draws until it has been quiet for `quietNanos`.
void DrainUntilQuiet(int master, uint64_t quietNanos) {
  for (;;) {
    struct pollfd p = {master, POLLIN, 0};
    if (poll(&p, 1, static_cast<int>(quietNanos / 1'000'000)) <= 0) return;
    char buffer[4096];
    if (read(master, buffer, sizeof buffer) <= 0) return;
  }
}

// shopedit on a new pty as its controlling terminal (as `ssh -t` starts
// it), in a scratch directory; `keys` typed once its first screen is drawn.
// Measures it idle there.
void BM_EditorIdle(benchmark::State& state, const char* keys) {
  const char* other = std::getenv("IDLE_WAIT_EDITOR");
  const std::string editor = other ? other : SHOPWICK_BINARY_DIR "/editor/shopedit";
  char directory[] = "/tmp/idle-wait-editor-XXXXXX";
  if (!mkdtemp(directory)) std::abort();
  const int master = posix_openpt(O_RDWR | O_NOCTTY);
  if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) std::abort();
  const std::string slave = ptsname(master);
  char term[] = "TERM=xterm";
  char* envp[] = {term, nullptr};
  char* argv[] = {const_cast<char*>(editor.c_str()), nullptr};
  const pid_t pid = fork();
  if (pid < 0) std::abort();
  if (pid == 0) {
    testsupport::LeadSessionOnPty(slave, master);
    if (chdir(directory) != 0) _exit(126);
    execve(argv[0], argv, envp);
    _exit(127);
  }
  DrainUntilQuiet(master, 500'000'000);
  if (keys[0] != '\0' && write(master, keys, std::strlen(keys)) < 0) std::abort();
  DrainUntilQuiet(master, 500'000'000);
  double cpu = 0, switches = 0, wall = 0;
  for (auto _ : state) {
    const bench::ProcessTimes before = bench::TimesOf(pid);
    const uint64_t start = WallNanos();
    DrainUntilQuiet(master, static_cast<uint64_t>(kEditorIdleSeconds * 1e9));
    const double seconds = static_cast<double>(WallNanos() - start) / 1e9;
    const bench::ProcessTimes after = bench::TimesOf(pid);
    cpu += (after.cpuNanos - before.cpuNanos) / 1e9;
    switches += after.switches - before.switches;
    wall += seconds;
    state.SetIterationTime(seconds);
  }
  state.counters["cpu_percent"] = 100.0 * cpu / wall;
  state.counters["wakeups_per_second"] = switches / wall;
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
  close(master);
  std::filesystem::remove_all(directory);
}
BENCHMARK_CAPTURE(BM_EditorIdle, InItsMenu, "")
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_EditorIdle, AtAField, "O")
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
