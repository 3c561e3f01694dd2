// Sort and pack of the largest store the file format allows, beside a plain
// copy of the same two files through the same DOS file services, in one
// run: 32,767 products in random reference order whose description lines
// fill the 32,767 data records that 16-bit line numbers reach, plus dead
// records that earlier saves left behind. The ratios are printed at the end.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include "editor/editor_screen.h"
#include "editor/editor_state.h"
#include "editor/sort_pack.h"
#include "editor/store_selection.h"
#include "pc/dos_files.h"
#include "pc/machine.h"
#include "store/store_files.h"
#include "tests/test_machine.h"

using namespace store;
using namespace editor;

namespace {

constexpr int kProducts = 32767;
constexpr int kLiveLines = 32767;
constexpr int kDeadLines = 16384;

std::filesystem::path scratch;
std::string fixtureIndex, fixtureData;

void MakeFixture() {
  std::mt19937 random(2026);
  std::vector<StoreIndexRecord> products(kProducts);
  const std::string letters = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  std::vector<int> linesOf(kProducts, 0);
  // Every line goes to a product that still has room for one.
  for (int line = 0; line < kLiveLines; ++line) {
    size_t p;
    do p = random() % kProducts;
    while (linesOf[p] == kDescriptionLines);
    ++linesOf[p];
  }
  std::vector<int16_t> numbers(kLiveLines);
  std::iota(numbers.begin(), numbers.end(), 1);
  std::shuffle(numbers.begin(), numbers.end(), random);
  size_t next = 0;
  for (size_t p = 0; p < products.size(); ++p) {
    StoreIndexRecord& product = products[p];
    for (char& c : product.referenceId) c = letters[random() % letters.size()];
    product.shortDescription = "Product " + std::to_string(p);
    product.price = static_cast<float>(random() % 30000) / 4;
    for (int k = 0; k < linesOf[p]; ++k) product.lineNumbers[k] = numbers[next++];
  }
  fixtureIndex.clear();
  for (const StoreIndexRecord& product : products) fixtureIndex += EncodeIndexRecord(product);
  fixtureData.clear();
  for (int line = 1; line <= kLiveLines + kDeadLines; ++line)
    fixtureData += DataLine("Description line " + std::to_string(line) + " of the catalogue");
}

void WriteHost(const std::string& name, const std::string& bytes) {
  std::ofstream(scratch / name, std::ios::binary | std::ios::trunc) << bytes;
}

void PutFixture() {
  WriteHost("BIG.IDX", fixtureIndex);
  WriteHost("BIG.DAT", fixtureData);
}

void BM_SortAndPack(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    editor::ResetState();
    PutFixture();
    editorState.currentStore = "BIG";
    OpenStore();
    state.ResumeTiming();
    SortAndPackStore(editorState.currentProduct);
  }
  if (editorState.totalProducts != kProducts) state.SkipWithError("products went missing");
  editor::ResetState();
}

// A copy as a careful DOS program makes it: the whole file read, written
// to the new name and flushed to the disk.
void CopyFile(const std::string& from, const std::string& to) {
  int source = pc::FileOpen(from, pc::FileMode::Binary);
  int target = pc::FileOpen(to, pc::FileMode::Output);
  pc::FileWrite(target, pc::FileReadAt(source, 0, pc::FileLength(source)));
  pc::FileFlush(target);
  pc::FileClose(target);
  pc::FileClose(source);
}

void BM_CopyStoreFiles(benchmark::State& state) {
  PutFixture();
  for (auto _ : state) {
    CopyFile("BIG.IDX", "COPY.IDX");
    CopyFile("BIG.DAT", "COPY.DAT");
  }
}

// The same copy made crash-safe, as the machine writes a whole file that
// others depend on (beside it, flushed, renamed over it): the sort's two
// replacements are made the same way.
void BM_CopyStoreFilesCrashSafe(benchmark::State& state) {
  PutFixture();
  for (auto _ : state) {
    for (const char* name : {"IDX", "DAT"}) {
      int source = pc::FileOpen(std::string("BIG.") + name, pc::FileMode::Binary);
      pc::FileWriteWhole(std::string("COPY.") + name,
                         pc::FileReadAt(source, 0, pc::FileLength(source)));
      pc::FileClose(source);
    }
  }
}

BENCHMARK(BM_SortAndPack)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(1.0)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_CopyStoreFiles)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(1.0)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_CopyStoreFilesCrashSafe)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(1.0)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

// Keeps each benchmark's median time per iteration for the ratios.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs)
      if (run.aggregate_name == "median")
        seconds[run.run_name.function_name] = run.GetAdjustedRealTime();
  }
  std::map<std::string, double> seconds;
};

}  // namespace

int main(int argc, char** argv) {
  std::string pattern = (std::filesystem::temp_directory_path() / "sortpack-bench-XXXXXX").string();
  if (!mkdtemp(pattern.data())) return 1;
  scratch = pattern;
  std::filesystem::current_path(scratch);
  testsupport::BootTestMachine();
  MakeFixture();
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  double sort = reporter.seconds["BM_SortAndPack"], copy = reporter.seconds["BM_CopyStoreFiles"],
         safeCopy = reporter.seconds["BM_CopyStoreFilesCrashSafe"];
  if (sort > 0 && copy > 0)
    std::printf("sort and pack / copy of the same two files: %.2f (target: under 3)\n",
                sort / copy);
  if (sort > 0 && safeCopy > 0)
    std::printf("sort and pack / crash-safe copy of the same two files: %.2f\n", sort / safeCopy);
  benchmark::Shutdown();
  std::filesystem::current_path("/");
  std::filesystem::remove_all(scratch);
  return 0;
}
