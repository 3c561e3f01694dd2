// Caller output through PrintLine on a socket line: a remote session on
// COM1 (fd:N, one end of a socket pair) prints lines of text while another
// thread reads the far end, as the caller's side would. Reported: the bytes
// per second the caller receives, the same bytes written to a socket pair
// directly with one send() per line, and the ratio of the two, from one
// run (target: at least 5 MB/s, over 400 times a 115200 bit/s line).
#include <benchmark/benchmark.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include "door/caller_output.h"
#include "door/caller_record.h"
#include "door/comm_port.h"
#include "door/door_state.h"
#include "door/local_windows.h"
#include "pc/clock.h"
#include "pc/idle.h"
#include "pc/machine.h"
#include "serial/com_driver.h"
#include "tests/door_defaults.h"
#include "tests/test_machine.h"

using namespace serial;
using namespace door;

namespace {

constexpr int kLines = 200000;
const std::string kText =
    "01  STM100  Storm lantern, brass                                         24.50";
const std::string kEnd = "END-OF-RUN";

// The caller's side: reads everything until the end mark has come.
struct FarEnd {
  int fd = -1;
  std::atomic<uint64_t> bytes{0};
  std::atomic<bool> done{false};
  std::string first;  // the first bytes, to send the same ones directly
  std::thread thread;

  void Start(int socket) {
    fd = socket;
    thread = std::thread([this] {
      char buffer[65536];
      std::string tail;
      for (;;) {
        ssize_t n = read(fd, buffer, sizeof buffer);
        if (n <= 0) break;
        bytes += static_cast<uint64_t>(n);
        if (first.size() < 4096) first.append(buffer, static_cast<size_t>(n));
        tail = (tail + std::string(buffer, static_cast<size_t>(n)));
        if (tail.size() > 64) tail = tail.substr(tail.size() - 64);
        if (tail.find(kEnd) != std::string::npos) break;
      }
      done = true;
    });
  }
  void Join() { thread.join(); }
};

void RemoteSessionOn(int doorFd) {
  pc::Settings settings;
  settings.display = "none";
  settings.com[0] = "fd:" + std::to_string(doorFd);
  testsupport::BootTestMachine(settings);
  pc::SetRealClock();
  serial::ResetState();
  door::ResetState();
  testsupport::SetDoorDefaults();
  callerRecord.connectSpeed = 115200;
  callerRecord.comPort = 1;
  callerRecord.dataBits = 8;
  callerRecord.sessionDeadline = (CurrentMinuteOfDay() + 60) % 1440;
  OpenCommPort("", "");
}

double Seconds(std::chrono::steady_clock::time_point from) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - from).count();
}

void BM_PrintLineToSocketLine(benchmark::State& state) {
  double doorRate = 0, directRate = 0;
  for (auto _ : state) {
    // The door.
    int fds[2];
    socketpair(AF_UNIX, SOCK_STREAM, 0, fds);
    RemoteSessionOn(fds[0]);
    FarEnd caller;
    caller.Start(fds[1]);
    auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < kLines; ++i) PrintLine(kText, {.newlines = 1});
    PrintLine(kEnd, {.newlines = 1});
    while (!caller.done) {
      pc::NoteActivity();
      pc::Idle();
    }
    double doorSeconds = Seconds(start);
    caller.Join();
    doorRate = static_cast<double>(caller.bytes) / doorSeconds;
    std::string line = caller.first.substr(caller.first.find(kText));
    line = line.substr(0, line.find('\n') + 1);  // one line as the caller got it
    uint64_t doorBytes = caller.bytes;
    testsupport::BootTestMachine();  // the line unwired
    close(fds[0]);
    close(fds[1]);

    // The same bytes written straight to a socket pair.
    socketpair(AF_UNIX, SOCK_STREAM, 0, fds);
    FarEnd direct;
    direct.Start(fds[1]);
    start = std::chrono::steady_clock::now();
    for (int i = 0; i < kLines; ++i) send(fds[0], line.data(), line.size(), 0);
    std::string end = kEnd + "\r\n";
    send(fds[0], end.data(), end.size(), 0);
    direct.Join();
    double directSeconds = Seconds(start);
    directRate = static_cast<double>(direct.bytes) / directSeconds;
    close(fds[0]);
    close(fds[1]);
    state.SetIterationTime(doorSeconds);
    state.counters["caller_bytes"] = static_cast<double>(doorBytes);
  }
  state.counters["door_MB_per_s"] = doorRate / 1e6;
  state.counters["direct_MB_per_s"] = directRate / 1e6;
  state.counters["door_over_direct"] = doorRate / directRate;
  state.counters["times_115200_line"] = doorRate / (115200.0 / 10);
}
BENCHMARK(BM_PrintLineToSocketLine)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
