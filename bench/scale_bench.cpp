// Many doors at once on one store, each started as a board starts a socket
// door: a DOOR32.SYS (comm type 2) naming the caller's socket, which the
// door inherits as a descriptor, and nothing in the environment. Each
// caller, on loopback TCP, takes the welcome, waits at the main prompt until
// every door is there, then browses two stores of the demo shop and quits.
//   scale_bench [DOORS [DOOR-PROGRAM]]   (DOORS also from SCALE_DOORS; 64)
// Printed: sessions complete, CPU a session and peak RSS a door (wait4's
// rusage, from door_launcher), RSS and PSS a door while all of them wait at
// the prompt (smaps_rollup), and the CPU and wake-ups of all of them over a
// measured interval at that prompt (schedstat, context switches).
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
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "bench/bench_figures.h"
#include "bench/door_launch.h"
#include "tests/demo_shop.h"

namespace {

using bench::Median;
using bench::ProcessTimes;
using bench::TimesOf;

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kDefaultDoors = 64;
constexpr int kBoardSocket = 5;  // the descriptor DOOR32.SYS names
constexpr double kSettleSeconds = 1;
constexpr double kIdleSeconds = 5;
// No step of a session may take longer, however busy the machine.
constexpr auto kStepLimit = std::chrono::seconds(120);

std::string doorProgram = SHOPWICK_BINARY_DIR "/shop/shopwick";
const std::string kLauncher = SHOPWICK_BINARY_DIR "/bench/door_launcher";

volatile sig_atomic_t interrupted = 0;

// What the caller waits for (the door's text with its ANSI codes taken out)
// and then types. The step marked kPrompt is where every door waits for the
// others and is measured idle.
struct Step {
  const char* expect;
  const char* keys;
};
const Step kScript[] = {
    {"to continue:", "x"},        {"Command or Store Name:", "lanterns\r"},
    {"Quit   :", "2\r"},  // a product's screen
    {"to Order:", "x"},   // back to the list without ordering
    {"Quit   :", "N\r"},  // the next page
    {"Quit   :", "Q\r"},          {"Command or Store Name:", "teas\r"},
    {"Quit   :", "1\r"},          {"to Order:", "\r"},
    {"Quit   :", "Q\r"},          {"Command or Store Name:", "quit\r"},
    {"Come back soon!", nullptr},
};
constexpr size_t kPrompt = 1;

// Drops ESC [ ... final and two-byte ESC sequences from a stream that may
// split them between reads.
struct AnsiStripper {
  int state = 0;  // 0 text, 1 after ESC, 2 inside a control sequence
  void Append(const char* bytes, size_t n, std::string& out) {
    for (size_t i = 0; i < n; ++i) {
      unsigned char c = static_cast<unsigned char>(bytes[i]);
      if (state == 0) {
        if (c == 0x1B)
          state = 1;
        else
          out += static_cast<char>(c);
      } else if (state == 1) {
        state = c == '[' ? 2 : 0;
      } else if (c >= 0x40 && c <= 0x7E) {
        state = 0;
      }
    }
  }
};

struct Door {
  int node = 0;
  int fd = -1;  // the caller's end
  pid_t pid = -1;
  size_t step = 0;
  bool atPrompt = false;  // waiting there for the others
  bool scriptDone = false;
  bool ended = false;  // the launcher has reaped it
  std::string failure;
  AnsiStripper ansi;
  std::string text;  // what came since the last step, without ANSI
  Clock::time_point deadline;
  LaunchMessage end{};

  bool Complete() const {
    return scriptDone && ended && failure.empty() && WIFEXITED(end.status) &&
           WEXITSTATUS(end.status) == 0;
  }
};

double Seconds(Clock::duration d) {
  return std::chrono::duration<double>(d).count();
}

double Mean(const std::vector<double>& values) {
  double sum = 0;
  for (double v : values) sum += v;
  return values.empty() ? 0 : sum / static_cast<double>(values.size());
}

using testsupport::ReadWhole;

// The demo shop, one configuration for every node, and a DOOR32.SYS for
// each node naming the board's socket.
fs::path MakeShop(int doors) {
  fs::path shop = fs::temp_directory_path() / ("shopwick-scale-" + std::to_string(getpid()));
  fs::remove_all(shop);
  fs::create_directories(shop);
  testsupport::CopyDemoShop(shop);
  testsupport::WriteShopConfig(shop / "SHOP.CFG", "/bbs/data/DOOR32.SYS");
  for (int node = 1; node <= doors; ++node) {
    fs::path dir = shop / ("node" + std::to_string(node));
    fs::create_directory(dir);
    std::ofstream(dir / "door32.sys", std::ios::binary)
        << "2\r\n"
        << kBoardSocket << "\r\n115200\r\nScale Bench 1.0\r\n"
        << node << "\r\nJane Caller\r\njane" << node << "\r\n50\r\n60\r\n1\r\n"
        << node << "\r\n";
  }
  return shop;
}

// Enough descriptors for a caller's end of every door and a few more.
bool RaiseDescriptorLimit(int doors) {
  rlimit limit{};
  getrlimit(RLIMIT_NOFILE, &limit);
  rlim_t needed = static_cast<rlim_t>(doors) + 64;
  if (limit.rlim_cur >= needed) return true;
  if (limit.rlim_max < needed) limit.rlim_max = needed;  // allowed to root only
  limit.rlim_cur = needed;
  return setrlimit(RLIMIT_NOFILE, &limit) == 0;
}

struct Launcher {
  pid_t pid = -1;
  int fd = -1;
};

Launcher StartLauncher(const fs::path& shop) {
  int pair[2];
  if (socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, pair) != 0) {
    std::perror("socketpair");
    std::exit(1);
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pair[1], 3);
  std::string handle = std::to_string(kBoardSocket);
  std::string where = shop.string();
  std::string launcher = kLauncher;
  char* argv[] = {launcher.data(), doorProgram.data(), where.data(), handle.data(), nullptr};
  char* envp[] = {nullptr};
  Launcher l;
  if (posix_spawn(&l.pid, argv[0], &actions, nullptr, argv, envp) != 0) {
    std::fprintf(stderr, "scale_bench: cannot start %s\n", argv[0]);
    std::exit(1);
  }
  posix_spawn_file_actions_destroy(&actions);
  close(pair[1]);
  l.fd = pair[0];
  return l;
}

// The run: every door, the launcher and the listener.
struct Run {
  std::vector<Door> doors;
  std::map<pid_t, size_t> byPid;
  Launcher launcher;
  int listener = -1;
  sockaddr_in address{};
  bool released = false;  // the doors at the prompt may go on

  void Fail(Door& d, const std::string& why) {
    if (!d.failure.empty()) return;
    d.failure = why;
    if (d.pid > 0 && !d.ended) kill(d.pid, SIGKILL);
    if (d.fd >= 0) close(d.fd);
    d.fd = -1;
  }

  void Note(const LaunchMessage& m) {
    auto found = byPid.find(m.pid);
    if (m.kind != kLaunchEnded || found == byPid.end()) return;
    Door& d = doors[found->second];
    d.ended = true;
    d.end = m;
  }

  // Reads the launcher's messages; with `node`, until that door's start.
  bool ReadLauncher(int node) {
    for (;;) {
      LaunchMessage m{};
      ssize_t n = recv(launcher.fd, &m, sizeof m, node ? 0 : MSG_DONTWAIT);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0 && errno == EAGAIN) return true;
      if (n != static_cast<ssize_t>(sizeof m)) return false;
      if (m.kind == kLaunchStart && m.node == node) {
        Door& d = doors[static_cast<size_t>(node - 1)];
        d.pid = m.pid;
        if (m.pid <= 0) return false;
        byPid[m.pid] = static_cast<size_t>(node - 1);
        return true;
      }
      Note(m);
    }
  }

  void StartDoor(Door& d) {
    d.fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (d.fd < 0 || connect(d.fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
      Fail(d, std::string("connect: ") + std::strerror(errno));
      return;
    }
    int on = 1;
    setsockopt(d.fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    int accepted = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
    if (accepted < 0) {
      Fail(d, std::string("accept: ") + std::strerror(errno));
      return;
    }
    LaunchMessage m{kLaunchStart, d.node, 0, 0, 0, 0, 0};
    char space[CMSG_SPACE(sizeof(int))] = {};
    iovec part{&m, sizeof m};
    msghdr header{};
    header.msg_iov = &part;
    header.msg_iovlen = 1;
    header.msg_control = space;
    header.msg_controllen = sizeof space;
    cmsghdr* c = CMSG_FIRSTHDR(&header);
    c->cmsg_level = SOL_SOCKET;
    c->cmsg_type = SCM_RIGHTS;
    c->cmsg_len = CMSG_LEN(sizeof(int));
    std::memcpy(CMSG_DATA(c), &accepted, sizeof accepted);
    bool sent = sendmsg(launcher.fd, &header, MSG_NOSIGNAL) == static_cast<ssize_t>(sizeof m);
    close(accepted);
    if (!sent || !ReadLauncher(d.node)) {
      std::fprintf(stderr, "scale_bench: the launcher did not start node %d\n", d.node);
      std::exit(1);
    }
    d.deadline = Clock::now() + kStepLimit;
  }

  // Takes what the door sent and answers each step's text with its keys.
  void Take(Door& d) {
    char buffer[1 << 16];
    ssize_t n = recv(d.fd, buffer, sizeof buffer, MSG_DONTWAIT);
    if (n < 0 && (errno == EAGAIN || errno == EINTR)) return;
    if (n <= 0) {
      close(d.fd);
      d.fd = -1;
      if (!d.scriptDone)
        Fail(d, "the door hung up before \"" + std::string(kScript[d.step].expect) + "\": ..." +
                    d.text.substr(d.text.size() > 300 ? d.text.size() - 300 : 0));
      return;
    }
    if (d.scriptDone) return;
    d.ansi.Append(buffer, static_cast<size_t>(n), d.text);
    Advance(d);
  }

  void Advance(Door& d) {
    while (!d.scriptDone && !d.atPrompt) {
      const Step& s = kScript[d.step];
      size_t at = d.text.find(s.expect);
      if (at == std::string::npos) {
        size_t keep = std::strlen(s.expect) + 300;  // for the message if it never comes
        if (d.text.size() > 4 * keep) d.text.erase(0, d.text.size() - keep);
        return;
      }
      d.text.erase(0, at + std::strlen(s.expect));
      if (d.step == kPrompt && !released) {
        d.atPrompt = true;
        return;
      }
      Type(d);
    }
  }

  void Type(Door& d) {
    const Step& s = kScript[d.step];
    d.atPrompt = false;
    d.deadline = Clock::now() + kStepLimit;
    if (!s.keys) {
      d.scriptDone = true;
      return;
    }
    size_t length = std::strlen(s.keys);
    if (send(d.fd, s.keys, length, MSG_NOSIGNAL) != static_cast<ssize_t>(length))
      Fail(d, "cannot send keys");
    ++d.step;
  }

  void Release() {
    released = true;
    for (Door& d : doors)
      if (d.atPrompt && d.failure.empty()) {
        Type(d);
        Advance(d);
      }
  }

  // One pass of the event loop: waits up to `millis` for the callers and the
  // launcher, then handles what came and the doors past their deadline.
  void Pass(int millis) {
    std::vector<pollfd> waits;
    std::vector<size_t> which;
    waits.push_back({launcher.fd, POLLIN, 0});
    for (size_t i = 0; i < doors.size(); ++i)
      if (doors[i].fd >= 0) {
        waits.push_back({doors[i].fd, POLLIN, 0});
        which.push_back(i);
      }
    if (poll(waits.data(), waits.size(), millis) < 0 && errno != EINTR) {
      std::perror("poll");
      std::exit(1);
    }
    if (waits[0].revents && !ReadLauncher(0)) {
      std::fprintf(stderr, "scale_bench: the launcher has gone\n");
      std::exit(1);
    }
    for (size_t k = 1; k < waits.size(); ++k)
      if (waits[k].revents) Take(doors[which[k - 1]]);
    Clock::time_point now = Clock::now();
    for (Door& d : doors)
      if (d.pid > 0 && d.failure.empty() && !d.atPrompt && !(d.scriptDone && d.ended) &&
          now > d.deadline)
        Fail(d, d.scriptDone ? "the door did not end after its last step"
                             : "no \"" + std::string(kScript[d.step].expect) + "\" in " +
                                   std::to_string(kStepLimit.count()) + " s: ..." + d.text);
  }

  template <typename Done>
  void PassUntil(Done done, double seconds) {
    Clock::time_point until = Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                                 std::chrono::duration<double>(seconds));
    while (!interrupted && !done()) {
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now());
      if (left.count() <= 0) return;
      Pass(static_cast<int>(std::min<long>(left.count(), 1000)));
    }
  }
};

// Rss and Pss of a process, in KB.
std::pair<double, double> MemoryOf(pid_t pid) {
  std::ifstream rollup("/proc/" + std::to_string(pid) + "/smaps_rollup");
  std::string line;
  double rss = 0, pss = 0;
  while (std::getline(rollup, line)) {
    if (line.starts_with("Rss:")) rss = std::stod(line.substr(4));
    if (line.starts_with("Pss:")) pss = std::stod(line.substr(4));
  }
  return {rss, pss};
}

void Interrupt(int) {
  interrupted = 1;
}

}  // namespace

int main(int argc, char** argv) {
  int count = kDefaultDoors;
  if (const char* env = std::getenv("SCALE_DOORS")) count = std::atoi(env);
  if (argc > 1) count = std::atoi(argv[1]);
  if (argc > 2) doorProgram = argv[2];
  if (count < 1) {
    std::fprintf(stderr, "usage: scale_bench [DOORS [DOOR-PROGRAM]]\n");
    return 2;
  }
  signal(SIGPIPE, SIG_IGN);
  signal(SIGINT, Interrupt);
  signal(SIGTERM, Interrupt);
  if (!RaiseDescriptorLimit(count)) {
    std::fprintf(stderr, "scale_bench: cannot have %d descriptors open (ulimit -n)\n", count + 64);
    return 1;
  }

  Run run;
  fs::path shop = MakeShop(count);
  run.launcher = StartLauncher(shop);
  run.listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  run.address.sin_family = AF_INET;
  run.address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof run.address;
  if (bind(run.listener, reinterpret_cast<sockaddr*>(&run.address), length) != 0 ||
      listen(run.listener, SOMAXCONN) != 0 ||
      getsockname(run.listener, reinterpret_cast<sockaddr*>(&run.address), &length) != 0) {
    std::perror("listen");
    return 1;
  }

  // Every door started, each caller taken to the prompt as its door gets
  // there; then all of them measured while they wait.
  Clock::time_point begun = Clock::now();
  run.doors.resize(static_cast<size_t>(count));
  for (int i = 0; i < count && !interrupted; ++i) {
    Door& d = run.doors[static_cast<size_t>(i)];
    d.node = i + 1;
    run.StartDoor(d);
    if (i % 16 == 15) run.Pass(0);
  }
  double startSeconds = Seconds(Clock::now() - begun);
  auto allAtPrompt = [&] {
    for (const Door& d : run.doors)
      if (d.failure.empty() && !d.atPrompt) return false;
    return true;
  };
  run.PassUntil(allAtPrompt, 1e9);
  double toPromptSeconds = Seconds(Clock::now() - begun);
  run.PassUntil([] { return false; }, kSettleSeconds);

  std::vector<pid_t> waiting;
  for (const Door& d : run.doors)
    if (d.atPrompt && d.failure.empty()) waiting.push_back(d.pid);
  std::vector<ProcessTimes> before;
  for (pid_t pid : waiting) before.push_back(TimesOf(pid));
  Clock::time_point idleStart = Clock::now();
  run.PassUntil([] { return false; }, kIdleSeconds);
  double idleSeconds = Seconds(Clock::now() - idleStart);
  double idleCpu = 0, idleSwitches = 0;
  for (size_t i = 0; i < waiting.size(); ++i) {
    ProcessTimes after = TimesOf(waiting[i]);
    idleCpu += after.cpuNanos - before[i].cpuNanos;
    idleSwitches += after.switches - before[i].switches;
  }
  std::vector<double> rss, pss;
  for (pid_t pid : waiting) {
    auto [r, p] = MemoryOf(pid);
    rss.push_back(r);
    pss.push_back(p);
  }

  // Then every caller browses and leaves; each door is reaped.
  run.Release();
  auto allEnded = [&] {
    for (const Door& d : run.doors)
      if (d.pid > 0 && !d.ended) return false;
    return true;
  };
  run.PassUntil(allEnded, 1e9);
  double wholeSeconds = Seconds(Clock::now() - begun);
  if (interrupted)
    for (Door& d : run.doors) run.Fail(d, "interrupted");

  close(run.launcher.fd);  // the launcher kills whatever is left
  waitpid(run.launcher.pid, nullptr, 0);

  int complete = 0;
  std::vector<double> cpu, peak;
  const Door* firstFailure = nullptr;
  for (const Door& d : run.doors) {
    if (!d.Complete()) {
      if (!firstFailure) firstFailure = &d;
      continue;
    }
    ++complete;
    cpu.push_back(static_cast<double>(d.end.userMicros + d.end.systemMicros) / 1e3);
    peak.push_back(static_cast<double>(d.end.maxRssKilobytes));
  }

  std::printf(
      "%d doors on one store, started as a board starts a socket door; two stores browsed\n",
      count);
  std::printf("%-46s %d of %d\n", "sessions complete", complete, count);
  std::printf("%-46s %.1f / %.1f\n", "CPU a session, ms (median / mean)", Median(cpu), Mean(cpu));
  std::printf("%-46s %.0f / %.0f\n", "peak RSS a door, KB (median / max)", Median(peak),
              peak.empty() ? 0 : *std::max_element(peak.begin(), peak.end()));
  std::printf("%-46s %.0f / %.0f\n", "at the prompt: RSS / PSS a door, KB (mean)", Mean(rss),
              Mean(pss));
  std::printf("%-46s %.3f\n", "idle CPU of all at the prompt, % of a core",
              idleSeconds > 0 ? 100 * idleCpu / 1e9 / idleSeconds : 0);
  std::printf("%-46s %.1f\n", "idle wake-ups a second, all doors",
              idleSeconds > 0 ? idleSwitches / idleSeconds : 0);
  std::printf("%-46s %.2f / %.2f / %.2f\n", "all started / all at the prompt / all done, s",
              startSeconds, toPromptSeconds, wholeSeconds);
  if (firstFailure) {
    std::string errors =
        ReadWhole(shop / ("node" + std::to_string(firstFailure->node)) / "err.txt");
    std::fprintf(
        stderr, "scale_bench: node %d: %s (exit status %d)\n%s", firstFailure->node,
        firstFailure->failure.empty() ? "did not end in order" : firstFailure->failure.c_str(),
        firstFailure->end.status, errors.c_str());
  }
  fs::remove_all(shop);
  return complete == count ? 0 : 1;
}
