// A remote door at a prompt, over loopback TCP: the built shopwick handed a
// listening loopback socket (PC_COM1=fd:3,telnet, as tcp-listen would
// listen) and a DOOR.SYS caller, the benchmark as the caller. BM_KeyToEcho: from a key sent to its
// echo received (target: median under 1 ms). BM_IdleAtRemotePrompt: the door's CPU time over the
// wall time while it waits at the prompt (target: under 1%).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <netinet/tcp.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/demo_shop.h"
#include "tests/remote_caller.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// The door in a copy of the demo shop, listening; the benchmark connected.
struct RemoteDoor {
  fs::path shop;
  pid_t pid = -1;
  testsupport::RemoteCaller caller;

  bool Start() {
    shop = fs::temp_directory_path() / ("shopwick-echo-" + std::to_string(getpid()));
    fs::remove_all(shop);
    fs::create_directories(shop);
    testsupport::CopyDemoShop(shop);
    testsupport::WriteShopConfig(shop / "REMOTE.CFG", "DOOR.SYS");
    std::ofstream(shop / "DOOR.SYS", std::ios::binary) << testsupport::DoorSys();

    // A TCP caller, as a telnet client on a tcp-listen line would be; the
    // listening socket is handed over, so it listens before the door runs.
    sockaddr_in address;
    const int listener = testsupport::LoopbackSocket(address, true);
    if (listener < 0) return false;

    pid = fork();
    if (pid == 0) {
      int null = open("/dev/null", O_RDWR);
      dup2(null, 0);
      dup2(null, 1);
      dup2(null, 2);
      dup2(listener, 3);
      fcntl(3, F_SETFD, 0);  // inherited, also when it was 3 already
      if (chdir(shop.c_str()) != 0) _exit(127);
      setenv("PC_DISPLAY", "none", 1);
      setenv("PC_COM1", "fd:3,telnet", 1);
      std::string door = SHOPWICK_BINARY_DIR "/shop/shopwick";
      execl(door.c_str(), door.c_str(), "REMOTE.CFG", static_cast<char*>(nullptr));
      _exit(127);
    }
    close(listener);
    caller.fd = testsupport::ConnectTo(address);
    if (caller.fd < 0) return false;
    int on = 1;
    setsockopt(caller.fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    if (!caller.WaitFor("to continue:")) return false;
    caller.Send("x");
    return caller.WaitFor("Command or Store Name:");
  }
  void Stop() {
    if (pid > 0) {
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
    }
    if (caller.fd >= 0) caller.HangUp();
    fs::remove_all(shop);
  }
  // CPU time the door has used, in seconds (the scheduler's own count).
  double CpuSeconds() const {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/schedstat");
    double nanos = 0;
    stat >> nanos;
    return nanos / 1e9;
  }
};

void BM_KeyToEcho(benchmark::State& state) {
  RemoteDoor door;
  if (!door.Start()) {
    door.Stop();
    state.SkipWithError("the door did not come to its prompt");
    return;
  }
  std::vector<double> micros;
  for (auto _ : state) {
    // A key and its erasure, so the line never fills.
    auto sent = Clock::now();
    door.caller.Send("a");
    if (!door.caller.WaitFor("a")) {
      state.SkipWithError("no echo");
      break;
    }
    double seconds = std::chrono::duration<double>(Clock::now() - sent).count();
    micros.push_back(seconds * 1e6);
    state.SetIterationTime(seconds);
    door.caller.Send("\b");
    door.caller.WaitFor("\b \b");
  }
  door.Stop();
  if (micros.empty()) return;
  std::sort(micros.begin(), micros.end());
  state.counters["median_us"] = micros[micros.size() / 2];
  state.counters["p90_us"] = micros[micros.size() * 9 / 10];
  state.counters["max_us"] = micros.back();
}
BENCHMARK(BM_KeyToEcho)->Iterations(300)->UseManualTime()->Unit(benchmark::kMicrosecond);

void BM_IdleAtRemotePrompt(benchmark::State& state) {
  RemoteDoor door;
  if (!door.Start()) {
    door.Stop();
    state.SkipWithError("the door did not come to its prompt");
    return;
  }
  for (auto _ : state) {
    double cpuStart = door.CpuSeconds();
    auto start = Clock::now();
    std::this_thread::sleep_for(std::chrono::seconds(5));
    double wall = std::chrono::duration<double>(Clock::now() - start).count();
    double cpu = door.CpuSeconds() - cpuStart;
    state.SetIterationTime(wall);
    state.counters["cpu_percent"] = 100.0 * cpu / wall;
  }
  door.Stop();
}
BENCHMARK(BM_IdleAtRemotePrompt)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
