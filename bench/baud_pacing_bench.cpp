// The `baud` line modifier at the real clock: the built shopwick on a
// socket pair (PC_COM1=fd:3,notelnet,baud; PC_DISPLAY=none) with a DOOR.SYS
// caller at each rate from 2400 to 115200 bit/s, sending a Welcome file of
// long lines (no More prompt within the measured stretch). The benchmark,
// as the caller, notes when each read brings bytes; the rate delivered is
// the bytes that came over a stretch of steady sending (from kSettle after
// the first byte, for kWindow), beside the programmed rate of 10 bit times
// a byte. Printed: the median of kRounds rounds per rate and its ratio to
// the programmed rate (target: 1.00 at every rate).
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "bench/bench_figures.h"
#include "tests/demo_shop.h"

namespace {

using bench::Fail;
using bench::Median;

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kRounds = 3;
constexpr double kSettle = 0.3;  // seconds after the first byte before measuring
constexpr double kWindow = 2.0;  // seconds measured
constexpr int kRates[] = {2400, 9600, 19200, 38400, 57600, 115200};

std::string doorProgram = SHOPWICK_BINARY_DIR "/shop/shopwick";  // or the first argument

// The demo shop with a Welcome file of 23 lines of 2,500 bytes: 57,500
// bytes before the first More prompt, 5 s at 115200 bit/s.
fs::path MakeShop() {
  fs::path shop = fs::temp_directory_path() / ("shopwick-pacing-" + std::to_string(getpid()));
  fs::remove_all(shop);
  fs::create_directories(shop);
  testsupport::CopyDemoShop(shop);
  fs::remove(shop / "WELCOMEG");
  std::string line;
  while (line.size() < 2500) line += "The quick brown fox jumps over the lazy dog. ";
  line.resize(2500);
  std::ofstream welcome(shop / "WELCOME", std::ios::binary);
  for (int i = 0; i < 23; ++i) welcome << line << "\r\n";
  welcome.close();

  testsupport::WriteShopConfig(shop / "REMOTE.CFG", "DOOR.SYS");
  return shop;
}

void WriteDoorSys(const fs::path& shop, int rate) {
  std::ofstream(shop / "DOOR.SYS", std::ios::binary) << testsupport::DoorSys(
      {{testsupport::kDoorSysRate, std::to_string(rate)}, {testsupport::kDoorSysGraphics, "NG"}});
}

double Seconds(Clock::time_point from, Clock::time_point to) {
  return std::chrono::duration<double>(to - from).count();
}

// One door at `rate`: bytes a second over the measured stretch.
double Round(const fs::path& shop, int rate) {
  WriteDoorSys(shop, rate);
  int pair[2];
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0) Fail("socketpair", shop);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  const std::string errors = (shop / "err.txt").string();
  posix_spawn_file_actions_addopen(&actions, 2, errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_adddup2(&actions, pair[1], 3);
  posix_spawn_file_actions_addchdir_np(&actions, shop.c_str());
  std::string program = doorProgram, config = "REMOTE.CFG";
  char* argv[] = {program.data(), config.data(), nullptr};
  char com[] = "PC_COM1=fd:3,notelnet,baud";
  char display[] = "PC_DISPLAY=none";
  char* environment[] = {com, display, nullptr};
  pid_t pid = -1;
  if (posix_spawn(&pid, argv[0], &actions, nullptr, argv, environment) != 0)
    Fail("cannot start " + program, shop);
  posix_spawn_file_actions_destroy(&actions);
  close(pair[1]);

  // Each read: when it came and how many bytes had come by then.
  std::vector<std::pair<Clock::time_point, size_t>> arrivals;
  size_t total = 0;
  Clock::time_point first{};
  const Clock::time_point giveUp = Clock::now() + std::chrono::seconds(20);
  for (;;) {
    const Clock::time_point now = Clock::now();
    if (now > giveUp) Fail("no steady output at " + std::to_string(rate), shop);
    if (total > 0 && Seconds(first, now) > kSettle + kWindow) break;
    pollfd wait{pair[0], POLLIN, 0};
    if (poll(&wait, 1, 1000) <= 0) continue;
    char buffer[65536];
    const ssize_t n = read(pair[0], buffer, sizeof buffer);
    if (n <= 0) Fail("the door hung up at " + std::to_string(rate), shop);
    if (total == 0) first = Clock::now();
    total += size_t(n);
    arrivals.emplace_back(Clock::now(), total);
  }
  close(pair[0]);
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);

  // From the first arrival after the settling time to the last in the window.
  const auto from = std::find_if(arrivals.begin(), arrivals.end(),
                                 [&](const auto& a) { return Seconds(first, a.first) >= kSettle; });
  auto to = from;
  for (auto a = from; a != arrivals.end(); ++a)
    if (Seconds(first, a->first) <= kSettle + kWindow) to = a;
  if (from == arrivals.end() || to == from) Fail("too few arrivals", shop);
  return double(to->second - from->second) / Seconds(from->first, to->first);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1) doorProgram = argv[1];
  signal(SIGPIPE, SIG_IGN);
  const fs::path shop = MakeShop();
  std::printf("paced output at the real clock, medians of %d rounds of %.1f s\n", kRounds, kWindow);
  std::printf("%10s %14s %14s %8s  %s\n", "bit/s", "programmed B/s", "delivered B/s", "ratio",
              "target");
  for (int rate : kRates) {
    std::vector<double> rounds;
    for (int i = 0; i < kRounds; ++i) rounds.push_back(Round(shop, rate));
    const double programmed = rate / 10.0, delivered = Median(rounds);
    std::printf("%10d %14.1f %14.1f %8.3f  %s\n", rate, programmed, delivered,
                delivered / programmed, "1.00");
    std::fflush(stdout);
  }
  fs::remove_all(shop);
  return 0;
}
