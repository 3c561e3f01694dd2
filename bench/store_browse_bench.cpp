// Browsing the largest store a 16-bit record number can reach (32,767
// products) beside a small one: opening it, paging through all of it, and
// viewing products. The time per page must not grow with the store.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "door/caller_output.h"
#include "door/caller_record.h"
#include "door/door_state.h"
#include "door/line_input.h"
#include "door/local_windows.h"
#include "pc/bios.h"
#include "pc/idle.h"
#include "pc/keyboard.h"
#include "pc/machine.h"
#include "shop/main_menu.h"
#include "shop/shop_settings.h"
#include "shop/shop_state.h"
#include "shop/store_browsing.h"
#include "store/store_files.h"
#include "tests/test_machine.h"

using namespace store;
using namespace door;
using namespace shop;

namespace {

constexpr long kLargestStore = 32767;
constexpr long kSmallStore = 100;

std::filesystem::path scratch;

// Keys the local keyboard types, one whenever the door waits with the
// keyboard buffer empty.
std::string script;
size_t scriptAt = 0;

void TypeNextKey(void*) {
  pc::NoteActivity();  // never wait for real time
  if (scriptAt >= script.size() || pc::BiosKeyCount() > 0) return;
  char c = script[scriptAt++];
  pc::BiosPushKey(c == '\r' ? 0x1C0D : pc::KeystrokeFor(static_cast<uint8_t>(c)));
}

// A store of `count` products, each with one description line.
std::string MakeStore(long count) {
  std::string name = "S" + std::to_string(count);
  std::ofstream index(name + ".IDX", std::ios::binary), data(name + ".DAT", std::ios::binary);
  for (long n = 1; n <= count; ++n) {
    StoreIndexRecord record;
    record.referenceId = "R" + std::to_string(n);
    record.shortDescription = "Product number " + std::to_string(n);
    record.lineNumbers[0] = static_cast<int16_t>(n);
    record.price = static_cast<float>(n % 1000) + 0.99f;
    index << EncodeIndexRecord(record);
    data << DataLine("Description line of product " + std::to_string(n));
  }
  return name;
}

// A fresh machine with a local caller in the shop directory.
void StartSession() {
  shop::ResetState();
  testsupport::BootTestMachine();
  door::ResetState();
  WinDefine(kMainWindow, 0, 1, 1, 23, 80);
  WinDefine(kStatusWindow, 0, 24, 1, 25, 80);
  doorSession.currentWindow = kMainWindow;
  doorSession.dropFileType = "LOCAL";
  callerRecord.callerName = "BENCH CALLER";
  callerRecord.connectSpeed = 1;
  callerRecord.sessionDeadline = 1439;
  outputState.currentFg = 7;
  pc::AddIdleHook(TypeNextKey, nullptr);
  script.clear();
  scriptAt = 0;
}

long Pages(long products) {
  return (products + 19) / 20;
}

void BM_OpenStore(benchmark::State& state) {
  StartSession();
  shopSettings.storeName = MakeStore(state.range(0));
  for (auto _ : state) benchmark::DoNotOptimize(OpenStoreFiles());
}

void BM_PageThroughStore(benchmark::State& state) {
  const long products = state.range(0);
  StartSession();
  shopSettings.storeName = MakeStore(products);
  std::string pages;
  for (long page = 1; page < Pages(products); ++page) pages += "N\r";
  for (auto _ : state) {
    script = pages + "Q\r";
    scriptAt = 0;
    BrowseStore();
  }
  state.counters["page"] = benchmark::Counter(
      static_cast<double>(Pages(products)),
      benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_ViewProduct(benchmark::State& state) {
  const long products = state.range(0);
  StartSession();
  shopSettings.storeName = MakeStore(products);
  OpenStoreFiles();
  long number = 1;
  for (auto _ : state) {
    script = "x";
    scriptAt = 0;
    ViewProduct(number);
    number = (number * 7919) % products + 1;  // all over the store
  }
}

BENCHMARK(BM_OpenStore)->Arg(kSmallStore)->Arg(kLargestStore);
BENCHMARK(BM_PageThroughStore)->Arg(kSmallStore)->Arg(kLargestStore)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ViewProduct)->Arg(kSmallStore)->Arg(kLargestStore)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  scratch = std::filesystem::temp_directory_path() /
            ("shopwick-browse-bench-" + std::to_string(getpid()));
  std::filesystem::create_directories(scratch);
  std::filesystem::path previous = std::filesystem::current_path();
  std::filesystem::current_path(scratch);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  shop::ResetState();
  std::filesystem::current_path(previous);
  std::filesystem::remove_all(scratch);
  return 0;
}
