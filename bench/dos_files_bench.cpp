// DOS file record access as the store code uses it: a 32,767-product index
// read in order and at random, a sort's temporary file written record by
// record, and FileLength, each beside the bare pread/pwrite it rests on.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include "pc/devices.h"
#include "pc/dos_files.h"

namespace {

// Records are numbered from 1 to this count, so the index holds 32,767 * 82 = 2,686,894 bytes. The
// type is long, which keeps the byte offsets worked out from record numbers in long arithmetic.
constexpr long kProducts = 32767;
constexpr int kRecordLength = 82;

// A scratch directory holding a full index file, made once, removed at exit.
const std::string& ScratchDirectory() {
  static const std::string* dir = [] {
    char pattern[] = "/tmp/dos_files_bench_XXXXXX";
    if (!mkdtemp(pattern)) std::abort();
    auto* made = new std::string(pattern);  // outlives the exit handler
    // Registered while the directory is being made, but run only at normal exit, when the static
    // is already set and the call merely returns it. An abort skips the handler and leaves the
    // directory behind.
    std::atexit([] { std::filesystem::remove_all(ScratchDirectory()); });
    return made;
  }();
  return *dir;
}

// The file is written on the first call only. Each benchmark calls this before its timed loop, so
// building the index is never part of a figure.
const std::string& IndexPath() {
  static const std::string path = [] {
    std::string file = ScratchDirectory() + "/BIG.IDX";
    std::string bytes(kProducts * kRecordLength, 'r');
    int fd = open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0 || write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) {
      std::abort();
    }
    close(fd);
    return file;
  }();
  return path;
}

// Each record number from 1 to 32,767 comes exactly once. The fixed seed gives every run of the
// same build the same order, so its figures can be compared.
std::vector<long> ShuffledRecords() {
  std::vector<long> order(kProducts);
  std::iota(order.begin(), order.end(), 1L);
  std::shuffle(order.begin(), order.end(), std::mt19937(7));
  return order;
}

void BM_ReadRecordsInOrder(benchmark::State& state) {
  pc::FilesReset();
  int handle = pc::FileOpen(IndexPath(), pc::FileMode::Random, kRecordLength);
  for (auto _ : state) {
    for (long r = 1; r <= kProducts; ++r) benchmark::DoNotOptimize(pc::FileReadRecord(handle, r));
  }
  state.SetItemsProcessed(state.iterations() * kProducts);
  pc::FilesReset();
}
BENCHMARK(BM_ReadRecordsInOrder)->Unit(benchmark::kMillisecond);

void BM_BarePreadInOrder(benchmark::State& state) {
  int fd = open(IndexPath().c_str(), O_RDONLY);
  for (auto _ : state) {
    for (long r = 1; r <= kProducts; ++r) {
      // A fresh string for each record puts the cost of making and zeroing an 82-byte buffer into
      // the bare figure, beside the read itself.
      std::string record(kRecordLength, '\0');
      // Record numbers start at 1 and file offsets at 0: record 1 is read at 0, and record 32,767
      // at 32,766 * 82 = 2,686,812, ending exactly at the end of the file.
      benchmark::DoNotOptimize(pread(fd, record.data(), kRecordLength, (r - 1) * kRecordLength));
      benchmark::DoNotOptimize(record);
    }
  }
  state.SetItemsProcessed(state.iterations() * kProducts);
  close(fd);
}
BENCHMARK(BM_BarePreadInOrder)->Unit(benchmark::kMillisecond);

void BM_ReadRecordsAtRandom(benchmark::State& state) {
  pc::FilesReset();
  std::vector<long> order = ShuffledRecords();
  int handle = pc::FileOpen(IndexPath(), pc::FileMode::Random, kRecordLength);
  for (auto _ : state) {
    for (long r : order) benchmark::DoNotOptimize(pc::FileReadRecord(handle, r));
  }
  state.SetItemsProcessed(state.iterations() * kProducts);
  pc::FilesReset();
}
BENCHMARK(BM_ReadRecordsAtRandom)->Unit(benchmark::kMillisecond);

// The sort's temporary index: emptied, then written record by record.
void BM_WriteRecordsToANewFile(benchmark::State& state) {
  pc::FilesReset();
  std::string temp = ScratchDirectory() + "/Tmp!!!";
  std::string record(kRecordLength, 'w');
  for (auto _ : state) {
    // Inside the timed loop, so each iteration pays for emptying and reopening the file as well as
    // for its 32,767 writes.
    pc::FileClose(pc::FileOpen(temp, pc::FileMode::Output));
    int handle = pc::FileOpen(temp, pc::FileMode::Random, kRecordLength);
    for (long r = 1; r <= kProducts; ++r) pc::FileWriteRecord(handle, r, record);
    pc::FileClose(handle);
  }
  state.SetItemsProcessed(state.iterations() * kProducts);
}
BENCHMARK(BM_WriteRecordsToANewFile)->Unit(benchmark::kMillisecond);

void BM_BarePwriteToANewFile(benchmark::State& state) {
  std::string temp = ScratchDirectory() + "/Tmp!!!";
  std::string record(kRecordLength, 'w');
  for (auto _ : state) {
    // O_TRUNC empties whatever an earlier iteration or benchmark left under this name, so each
    // pass grows the file from nothing.
    int fd = open(temp.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0644);
    for (long r = 1; r <= kProducts; ++r) {
      benchmark::DoNotOptimize(pwrite(fd, record.data(), kRecordLength, (r - 1) * kRecordLength));
    }
    close(fd);
  }
  state.SetItemsProcessed(state.iterations() * kProducts);
}
BENCHMARK(BM_BarePwriteToANewFile)->Unit(benchmark::kMillisecond);

void BM_FileLength(benchmark::State& state) {
  pc::FilesReset();
  int handle = pc::FileOpen(IndexPath(), pc::FileMode::Random, kRecordLength);
  // One call an iteration, so the reported time is the cost of a single call.
  for (auto _ : state) benchmark::DoNotOptimize(pc::FileLength(handle));
  pc::FilesReset();
}
BENCHMARK(BM_FileLength);

}  // namespace

BENCHMARK_MAIN();
