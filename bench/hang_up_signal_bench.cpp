// The board's hang-up signal sent just as the door has drawn a prompt, on a
// machine with every core busy: 36 doors (the built shopwick on a socket
// pair, a DOOR.SYS caller, the real clock), six at a time, each sent SIGTERM
// or SIGHUP the moment "Command or Store Name:" has reached the caller.
// Each must end in order (exit code 0, DOOR.SYS written back); the figure is
// the real time from the signal to the door's exit (target: under 0.3 s
// each). A busy loop runs on every core meanwhile.
//
//   hang_up_signal_bench [path/to/shopwick]
//
// Exit code 1 when a door did not end in order.
#include <fcntl.h>
#include <signal.h>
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

#include "tests/demo_shop.h"
#include "tests/remote_caller.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kDoors = 36;
constexpr int kAtOnce = 6;
constexpr double kTargetSeconds = 0.3;

// Doors take the board's two signals in turn.
constexpr int SignalFor(int door) {
  return door % 2 == 0 ? SIGHUP : SIGTERM;
}

// The seconds left on DOOR.SYS line 18 before the door writes its own.
constexpr const char* kBoardsSeconds = "9999";

void MakeShop(const fs::path& shop) {
  fs::remove_all(shop);
  fs::create_directories(shop);
  testsupport::CopyDemoShop(shop);
  testsupport::WriteShopConfig(shop / "REMOTE.CFG", "DOOR.SYS");
  std::ofstream(shop / "DOOR.SYS", std::ios::binary)
      << testsupport::DoorSys({{testsupport::kDoorSysSecondsLeft, kBoardsSeconds}});
}

struct Outcome {
  bool reachedPrompt = false;
  int exitCode = -1;
  bool writtenBack = false;
  double seconds = -1;  // from the signal to the exit
};

// One door: started, driven to the prompt, signalled, waited for.
Outcome RunOne(const std::string& door, int index, int signal) {
  Outcome outcome;
  const fs::path shop = fs::temp_directory_path() / ("shopwick-hangup-" + std::to_string(getpid()) +
                                                     "-" + std::to_string(index));
  MakeShop(shop);
  int fds[2];
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0) return outcome;
  // Everything the child needs, made before fork (other threads fork too).
  const std::string dir = shop.string();
  std::vector<std::string> environment = {"PC_DISPLAY=none", "PC_COM1=fd:3"};
  for (char** e = environ; *e; ++e)
    if (std::string(*e).rfind("PC_", 0) != 0) environment.push_back(*e);
  std::vector<char*> envp;
  for (std::string& e : environment) envp.push_back(e.data());
  envp.push_back(nullptr);
  std::string program = door, config = "REMOTE.CFG";
  char* argv[] = {program.data(), config.data(), nullptr};
  const pid_t pid = fork();
  if (pid < 0) return outcome;
  if (pid == 0) {
    dup2(fds[0], 3);
    fcntl(3, F_SETFD, 0);  // inherited, also when it was 3 already
    const int null = open("/dev/null", O_RDWR);
    dup2(null, 0);
    dup2(null, 1);
    dup2(null, 2);
    if (chdir(dir.c_str()) != 0) _exit(127);
    execve(program.c_str(), argv, envp.data());
    _exit(127);
  }
  close(fds[0]);
  testsupport::RemoteCaller caller;
  caller.fd = fds[1];
  if (caller.WaitFor("to continue:", 60)) {
    caller.Send("x");
    outcome.reachedPrompt = caller.WaitFor("Command or Store Name:", 60);
  }
  const Clock::time_point sent = Clock::now();
  kill(pid, outcome.reachedPrompt ? signal : SIGKILL);
  int status = 0;
  waitpid(pid, &status, 0);
  outcome.seconds = std::chrono::duration<double>(Clock::now() - sent).count();
  outcome.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  const std::string after = testsupport::ReadWhole(shop / "DOOR.SYS");
  outcome.writtenBack = !after.empty() && after.find(std::string("\r\n") + kBoardsSeconds +
                                                     "\r\n") == std::string::npos;
  caller.HangUp();
  fs::remove_all(shop);
  return outcome;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string door = argc > 1 ? argv[1] : SHOPWICK_BINARY_DIR "/shop/shopwick";
  const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
  std::vector<pid_t> hogs;
  for (unsigned i = 0; i < cores; ++i) {
    const pid_t hog = fork();
    if (hog == 0) {
      volatile unsigned long spin = 0;
      for (;;) spin = spin + 1;
    }
    if (hog > 0) hogs.push_back(hog);
  }

  std::vector<Outcome> outcomes(kDoors);
  for (int first = 0; first < kDoors; first += kAtOnce) {
    std::vector<std::thread> batch;
    for (int i = first; i < first + kAtOnce && i < kDoors; ++i)
      batch.emplace_back(
          [&, i] { outcomes[static_cast<size_t>(i)] = RunOne(door, i, SignalFor(i)); });
    for (std::thread& t : batch) t.join();
  }
  for (pid_t hog : hogs) kill(hog, SIGKILL);
  for (pid_t hog : hogs) waitpid(hog, nullptr, 0);

  int inOrder = 0, withinTarget = 0;
  std::vector<double> seconds;
  for (int i = 0; i < kDoors; ++i) {
    const Outcome& o = outcomes[static_cast<size_t>(i)];
    const bool ok = o.reachedPrompt && o.exitCode == 0 && o.writtenBack;
    inOrder += ok;
    withinTarget += ok && o.seconds < kTargetSeconds;
    seconds.push_back(o.seconds);
    if (!ok || o.seconds >= kTargetSeconds)
      std::printf("door %2d (%s): %s, exit %d, DOOR.SYS %s, %.3f s\n", i + 1,
                  SignalFor(i) == SIGHUP ? "SIGHUP" : "SIGTERM",
                  o.reachedPrompt ? "signalled at the prompt" : "never reached the prompt",
                  o.exitCode, o.writtenBack ? "written back" : "NOT written back", o.seconds);
  }
  std::sort(seconds.begin(), seconds.end());
  std::printf(
      "hang-up at the prompt, %d doors, %d at once, %u busy cores: %d ended in order "
      "(exit 0, DOOR.SYS written back), %d within %.1f s; signal to exit: median %.3f s, "
      "max %.3f s\n",
      kDoors, kAtOnce, cores, inOrder, withinTarget, kTargetSeconds, seconds[seconds.size() / 2],
      seconds.back());
  return inOrder == kDoors ? 0 : 1;
}
