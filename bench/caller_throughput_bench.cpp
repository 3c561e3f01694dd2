// What a caller on loopback TCP gets from the built door, beside the
// plainest door there could be (raw_line_peer: one write() a line, or an
// echo). The benchmark listens on 127.0.0.1, accepts its own connection and
// starts each door on the accepted socket as descriptor 3 (PC_COM1=fd:3,
// notelnet; PC_DISPLAY=none) in a shop whose Welcome file is 12,000 plain
// 80-byte lines. The door's caller answers C at the first More prompt and
// is timed to the Press ANY KEY prompt; the raw writer sends the same file.
// Printed, from one run: text rate, CPU per MB, exec to first byte and peak
// RSS (medians of rounds in alternating order), key echo beside a raw echo,
// and CPU and wake-ups while waiting at a prompt, with the ratios. A door
// program other than the built one may be named as the argument.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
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
#include <thread>
#include <vector>

#include "bench/bench_figures.h"
#include "tests/demo_shop.h"

namespace {

using bench::Fail;
using bench::Median;
using bench::ProcessTimes;
using bench::TimesOf;

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kRounds = 5;         // text rounds of each door
constexpr int kStartRounds = 15;   // start-up rounds of each door
constexpr int kEchoSamples = 300;  // keys sent to each door
constexpr int kLines = 12000;
constexpr double kIdleSeconds = 4;

std::string doorProgram = SHOPWICK_BINARY_DIR "/shop/shopwick";  // or the first argument
const std::string kRawPeer = SHOPWICK_BINARY_DIR "/bench/raw_line_peer";

double Millis(Clock::time_point from, Clock::time_point to) {
  return std::chrono::duration<double, std::milli>(to - from).count();
}

// A copy of the demo shop with the large Welcome file (no graphics
// variant), a DOOR.SYS caller and a configuration naming it.
fs::path MakeShop() {
  fs::path shop = fs::temp_directory_path() / ("shopwick-throughput-" + std::to_string(getpid()));
  fs::remove_all(shop);
  fs::create_directories(shop);
  testsupport::CopyDemoShop(shop);
  fs::remove(shop / "WELCOMEG");
  std::string line =
      "The quick brown fox jumps over the lazy dog; pack my box with five dozen jugs.";
  line.resize(78, ' ');
  line += "\r\n";
  std::ofstream welcome(shop / "WELCOME", std::ios::binary);
  for (int i = 0; i < kLines; ++i) welcome << line;
  welcome.close();

  testsupport::WriteShopConfig(shop / "REMOTE.CFG", "DOOR.SYS");
  std::ofstream(shop / "DOOR.SYS", std::ios::binary)
      << testsupport::DoorSys({{testsupport::kDoorSysRate, "38400"}});
  return shop;
}

// A door started on the accepted end of the caller's connection, and the
// caller's end.
struct Session {
  pid_t pid = -1;
  int fd = -1;
  Clock::time_point started;
  Clock::time_point firstByte;
  std::string received;
  rusage usage{};
  double peakKilobytes = 0;

  // Reads until `text` has come after `from`; false on a hang-up or after
  // 20 s.
  bool ReadUntil(const std::string& text, size_t from) {
    auto deadline = Clock::now() + std::chrono::seconds(20);
    while (received.find(text, from) == std::string::npos) {
      if (!ReadSome(deadline)) return false;
    }
    return true;
  }
  bool ReadUntil(const std::string& text) {
    return ReadUntil(text, received.size() > text.size() ? received.size() - text.size() : 0);
  }
  bool ReadSome(Clock::time_point deadline) {
    int left = static_cast<int>(
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count());
    pollfd wait{fd, POLLIN, 0};
    if (left <= 0 || poll(&wait, 1, left) <= 0) return false;
    char buffer[1 << 18];
    ssize_t n = recv(fd, buffer, sizeof buffer, 0);
    if (n <= 0) return false;
    if (received.empty()) firstByte = Clock::now();
    received.append(buffer, static_cast<size_t>(n));
    return true;
  }
  void Send(const std::string& keys) { send(fd, keys.data(), keys.size(), MSG_NOSIGNAL); }
  // The most memory the program has held since exec. (wait4's ru_maxrss
  // would count the benchmark's own pages as they were when the child
  // was started.)
  void NotePeak() {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line))
      if (line.starts_with("VmHWM:")) peakKilobytes = std::stod(line.substr(6));
  }
  // Ends the door (killed unless it has ended) and keeps its resource use.
  void End() {
    if (fd >= 0) close(fd);
    fd = -1;
    if (pid > 0) {
      kill(pid, SIGKILL);
      int status = 0;
      wait4(pid, &status, 0, &usage);
    }
    pid = -1;
  }
  double CpuMillis() const {
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3 +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3;
  }
};

struct Listener {
  int fd = -1;
  sockaddr_in address{};
};

Listener Listen() {
  Listener l;
  l.fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  l.address.sin_family = AF_INET;
  l.address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof l.address;
  if (bind(l.fd, reinterpret_cast<sockaddr*>(&l.address), length) != 0 || listen(l.fd, 8) != 0 ||
      getsockname(l.fd, reinterpret_cast<sockaddr*>(&l.address), &length) != 0) {
    std::perror("listen");
    std::exit(1);
  }
  return l;
}

// Connects, accepts, and starts `argv` in `shop` with the accepted socket
// as descriptor 3.
Session Start(const Listener& listener, const fs::path& shop, std::vector<std::string> argv) {
  Session s;
  s.fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (connect(s.fd, reinterpret_cast<const sockaddr*>(&listener.address), sizeof listener.address))
    Fail("connect", shop);
  int on = 1;
  setsockopt(s.fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
  int accepted = accept4(listener.fd, nullptr, nullptr, SOCK_CLOEXEC);
  if (accepted < 0) Fail("accept", shop);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  std::string errors = (shop / "err.txt").string();
  posix_spawn_file_actions_addopen(&actions, 2, errors.c_str(), O_WRONLY | O_CREAT | O_APPEND,
                                   0644);
  posix_spawn_file_actions_adddup2(&actions, accepted, 3);
  posix_spawn_file_actions_addchdir_np(&actions, shop.c_str());
  std::vector<char*> args;
  for (std::string& a : argv) args.push_back(a.data());
  args.push_back(nullptr);
  char com[] = "PC_COM1=fd:3,notelnet";
  char display[] = "PC_DISPLAY=none";
  char* environment[] = {com, display, nullptr};
  s.started = Clock::now();
  if (posix_spawn(&s.pid, args[0], &actions, nullptr, args.data(), environment) != 0)
    Fail("cannot start " + argv[0], shop);
  posix_spawn_file_actions_destroy(&actions);
  close(accepted);
  return s;
}

Session StartDoor(const Listener& l, const fs::path& shop) {
  return Start(l, shop, {doorProgram, "REMOTE.CFG"});
}

Session StartRaw(const Listener& l, const fs::path& shop) {
  return Start(l, shop, {kRawPeer, "write", (shop / "WELCOME").string()});
}

// The door's Welcome file: C at the first More prompt, then to the prompt
// at its end.
void ShowWelcome(Session& door, const fs::path& shop) {
  if (!door.ReadUntil("More [", 0)) Fail("no More prompt", shop);
  door.Send("C");
  if (!door.ReadUntil("ANY KEY")) Fail("no Press ANY KEY prompt", shop);
}

struct TextRound {
  double megabytesPerSecond, cpuPerMegabyte, firstByteMillis, peakKilobytes;
};

TextRound Measure(Session& s, Clock::time_point last) {
  double seconds = Millis(s.firstByte, last) / 1e3;
  double megabytes = static_cast<double>(s.received.size()) / 1e6;
  return {megabytes / seconds, s.CpuMillis() / megabytes, Millis(s.started, s.firstByte),
          s.peakKilobytes};
}

TextRound DoorRound(const Listener& l, const fs::path& shop) {
  Session door = StartDoor(l, shop);
  ShowWelcome(door, shop);
  Clock::time_point last = Clock::now();
  door.NotePeak();
  door.End();
  return Measure(door, last);
}

TextRound RawRound(const Listener& l, const fs::path& shop) {
  Session raw = StartRaw(l, shop);
  auto deadline = Clock::now() + std::chrono::seconds(20);
  while (raw.received.size() < static_cast<size_t>(kLines) * 80)
    if (!raw.ReadSome(deadline)) Fail("raw writer fell short", shop);
  Clock::time_point last = Clock::now();
  raw.NotePeak();
  raw.End();
  return Measure(raw, last);
}

// Start-up alone: to the first byte, then ended.
double FirstByteMillis(Session s) {
  if (!s.ReadSome(Clock::now() + std::chrono::seconds(20))) return 0;
  s.End();
  return Millis(s.started, s.firstByte);
}

// Time from a key sent to its echo's arrival, in microseconds.
double EchoMicros(Session& s, const std::string& key, const std::string& echo) {
  size_t from = s.received.size();
  auto sent = Clock::now();
  s.Send(key);
  if (!s.ReadUntil(echo, from)) return -1;
  return Millis(sent, Clock::now()) * 1e3;
}

struct Row {
  const char* figure;
  double raw, door;
  const char* target;
};

void Print(const std::vector<Row>& rows) {
  std::printf("%-34s %12s %12s %8s  %s\n", "figure (medians)", "raw C", "shopwick", "ratio",
              "target");
  for (const Row& r : rows) {
    char ratio[32] = "-";
    if (r.raw != 0) std::snprintf(ratio, sizeof ratio, "%.2f", r.door / r.raw);
    std::printf("%-34s %12.3f %12.3f %8s  %s\n", r.figure, r.raw, r.door, ratio, r.target);
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1) doorProgram = argv[1];
  signal(SIGPIPE, SIG_IGN);
  fs::path shop = MakeShop();
  Listener listener = Listen();

  // Text rounds, alternating which door goes first.
  std::vector<TextRound> doors, raws;
  for (int round = 0; round < kRounds; ++round) {
    if (round % 2 == 0) doors.push_back(DoorRound(listener, shop));
    raws.push_back(RawRound(listener, shop));
    if (round % 2 == 1) doors.push_back(DoorRound(listener, shop));
  }
  auto median = [](const std::vector<TextRound>& rounds, double TextRound::*field) {
    std::vector<double> values;
    for (const TextRound& r : rounds) values.push_back(r.*field);
    return Median(values);
  };

  std::vector<double> doorStarts, rawStarts;
  for (int round = 0; round < kStartRounds; ++round) {
    if (round % 2 == 0) doorStarts.push_back(FirstByteMillis(StartDoor(listener, shop)));
    rawStarts.push_back(FirstByteMillis(StartRaw(listener, shop)));
    if (round % 2 == 1) doorStarts.push_back(FirstByteMillis(StartDoor(listener, shop)));
  }

  // A door at the main prompt beside a raw echo, both left alone, then
  // keys sent to each in turn.
  Session door = StartDoor(listener, shop);
  ShowWelcome(door, shop);
  door.Send("x");
  if (!door.ReadUntil("Command or Store Name:")) Fail("no main prompt", shop);
  Session echo = Start(listener, shop, {kRawPeer, "echo"});
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  ProcessTimes doorBefore = TimesOf(door.pid), echoBefore = TimesOf(echo.pid);
  auto idleStart = Clock::now();
  std::this_thread::sleep_for(std::chrono::duration<double>(kIdleSeconds));
  double idleSeconds = Millis(idleStart, Clock::now()) / 1e3;
  ProcessTimes doorAfter = TimesOf(door.pid), echoAfter = TimesOf(echo.pid);
  auto cpuPercent = [&](const ProcessTimes& a, const ProcessTimes& b) {
    return 100 * (b.cpuNanos - a.cpuNanos) / 1e9 / idleSeconds;
  };
  auto wakeUps = [&](const ProcessTimes& a, const ProcessTimes& b) {
    return (b.switches - a.switches) / idleSeconds;
  };

  std::vector<double> doorEchoes, rawEchoes;
  for (int i = 0; i < kEchoSamples; ++i) {
    double d = EchoMicros(door, "a", "a");
    if (d < 0) Fail("no echo", shop);
    doorEchoes.push_back(d);
    door.Send("\b");  // the field never fills
    if (!door.ReadUntil("\b \b")) Fail("no erasure", shop);
    double r = EchoMicros(echo, "a", "a");
    if (r < 0) Fail("no raw echo", shop);
    rawEchoes.push_back(r);
  }
  door.End();
  echo.End();

  std::printf("%d lines of 80 bytes; text rounds: %d each, start-up rounds: %d each\n", kLines,
              kRounds, kStartRounds);
  Print({
      {"text to the caller, MB/s", median(raws, &TextRound::megabytesPerSecond),
       median(doors, &TextRound::megabytesPerSecond), "-"},
      {"CPU per MB sent, ms", median(raws, &TextRound::cpuPerMegabyte),
       median(doors, &TextRound::cpuPerMegabyte), "<= 4x"},
      {"exec to first byte, ms", Median(rawStarts), Median(doorStarts), "<= 1.6x"},
      {"peak RSS, KB", median(raws, &TextRound::peakKilobytes),
       median(doors, &TextRound::peakKilobytes), "<= 1780 KB"},
      {"key echo, us", Median(rawEchoes), Median(doorEchoes), "<= 1.1x"},
      {"idle CPU, % of a core", cpuPercent(echoBefore, echoAfter),
       cpuPercent(doorBefore, doorAfter), "< 0.1%"},
      {"idle wake-ups a second", wakeUps(echoBefore, echoAfter), wakeUps(doorBefore, doorAfter),
       "<= 20"},
  });
  fs::remove_all(shop);
  return 0;
}
