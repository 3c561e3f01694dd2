// Local output throughput of ShowFile: a large display file with colour
// codes and a macro on every line, More prompts off, shown in a local
// session. lines_per_s is the number of file lines shown per second.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "door/caller_output.h"
#include "door/caller_record.h"
#include "door/display_files.h"
#include "door/door_state.h"
#include "door/line_input.h"
#include "door/local_windows.h"
#include "pc/machine.h"
#include "tests/door_defaults.h"
#include "tests/test_machine.h"

using namespace door;

namespace {

constexpr int kLines = 20000;

void LocalSession() {
  testsupport::BootTestMachine();
  door::ResetState();
  testsupport::SetDoorDefaults();
}

void BM_ShowLargeFile(benchmark::State& state) {
  std::filesystem::path dir = std::filesystem::temp_directory_path() /
                              ("shopwick-showfile-bench-" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  std::filesystem::path old = std::filesystem::current_path();
  std::filesystem::current_path(dir);
  {
    std::ofstream file("CATALOG", std::ios::binary);
    for (int i = 0; i < kLines; ++i)
      file << "@X0E" << i << " @X0BA line of the catalogue for @FIRST@, "
           << "@X07with some more text to fill it@X0C!\r\n";
  }
  LocalSession();
  for (auto _ : state) ShowFile("CATALOG");
  state.counters["lines_per_s"] =
      benchmark::Counter(static_cast<double>(kLines) * static_cast<double>(state.iterations()),
                         benchmark::Counter::kIsRate);
  std::filesystem::current_path(old);
  std::filesystem::remove_all(dir);
}
BENCHMARK(BM_ShowLargeFile)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
