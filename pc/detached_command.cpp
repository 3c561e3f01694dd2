// The sysop's detached command: a double fork, a watcher in a session of
// its own, the command in another, and the log for what it says.
#include "pc/detached_command.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "pc/interrupts.h"
#include "pc/sysop_log.h"

namespace pc {

namespace {

// After the limit the command is asked to end (SIGTERM to its group), and
// made to after this long.
constexpr double kKillGraceSeconds = 5;
constexpr long kReapPauseNanos = 20'000'000;  // 20 ms between looks at an ended command

double Now() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

// Every signal at its default, the C library's own real-time ones too:
// it will not let them be changed, but a program that starts this one may
// have left them ignored (GNU make does), and an ignored signal stays
// ignored across exec. SIG_DFL is 0, so an all-zero kernel record is the
// default on every architecture, whatever its field order.
void DefaultSignals() {
  for (int sig = 1; sig < NSIG; ++sig) {
    if (signal(sig, SIG_DFL) != SIG_ERR || sig == SIGKILL || sig == SIGSTOP) continue;
    const unsigned char none[64] = {};
    syscall(SYS_rt_sigaction, sig, none, nullptr, size_t(NSIG - 1) / 8);
  }
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
}

// The command's process: its own session, the pipes as its standard
// handles and nothing else, then the shell.
[[noreturn]] void RunCommand(const std::string& command, int in, int out, int report) {
  setsid();
  dup2(in, 0);
  dup2(out, 1);
  dup2(out, 2);
  if (report < 3) _exit(127);  // cannot be: 0-2 were open before the pipes
  CloseChildDescriptors(3, unsigned(report) - 1);
  CloseChildDescriptors(unsigned(report) + 1, ~0u);
  DefaultSignals();
  execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
  const int failure = errno;
  if (write(report, &failure, sizeof failure) < 0) {
  }
  _exit(127);
}

// What the watcher keeps of the output: whole lines to the log, up to the
// number asked for, the rest counted.
struct OutputLines {
  explicit OutputLines(const DetachedCommand& c) : command(c) {}
  const DetachedCommand& command;
  std::string partial;
  bool partialCut = false;  // the line is longer than a log line: the rest goes
  int seen = 0;

  void Line(const std::string& line) {
    if (++seen <= command.outputLines) LogEvent(command.label + ": " + line);
  }
  void Take(const char* bytes, size_t count) {
    for (size_t i = 0; i < count; ++i) {
      if (bytes[i] == '\n') {
        Line(partial);
        partial.clear();
        partialCut = false;
      } else if (!partialCut && bytes[i] != '\r') {
        partial += bytes[i];
        partialCut = partial.size() >= kSysopLogLineLimit;
      }
    }
  }
  void End() {
    if (!partial.empty()) Line(partial);
    if (seen > command.outputLines)
      LogEvent(command.label + ": " + std::to_string(seen - command.outputLines) +
               " more lines of output not logged");
  }
};

// The command's input, written as fast as it takes it; the pipe closed
// once all is given or the command will take no more.
struct InputFeed {
  int fd;
  const std::string& bytes;
  size_t fed = 0;

  bool Open() const { return fd >= 0; }
  void Close() {
    if (fd >= 0) close(fd);
    fd = -1;
  }
  void Feed() {
    const ssize_t written = write(fd, bytes.data() + fed, bytes.size() - fed);
    if (written > 0) fed += size_t(written);
    if ((written < 0 && errno != EINTR && errno != EAGAIN) || fed == bytes.size()) Close();
  }
};

// What the command has said, taken into `lines`: false once its output
// has ended.
bool ReadOutput(int out, OutputLines& lines) {
  char buffer[4096];
  const ssize_t got = read(out, buffer, sizeof buffer);
  if (got < 0 && errno == EINTR) return true;
  if (got <= 0) return false;
  lines.Take(buffer, size_t(got));
  return true;
}

// Feeds the input and reads the output until the output ends or the
// deadline passes. False at the deadline.
bool Converse(const DetachedCommand& command, int in, int out, double deadline,
              OutputLines& lines) {
  InputFeed input{in, command.input};
  if (command.input.empty()) input.Close();
  for (;;) {
    const double left = deadline - Now();
    if (left <= 0) {
      input.Close();
      return false;
    }
    pollfd fds[2] = {{out, POLLIN, 0}, {input.fd, POLLOUT, 0}};
    const int ready = poll(fds, input.Open() ? 2 : 1, int(left * 1000) + 1);
    if (ready < 0 && errno != EINTR) return false;
    if (ready <= 0) continue;
    if (input.Open() && (fds[1].revents & (POLLOUT | POLLERR | POLLHUP))) input.Feed();
    if ((fds[0].revents & (POLLIN | POLLHUP | POLLERR)) && !ReadOutput(out, lines)) {
      input.Close();
      return true;
    }
  }
}

// The command's end by `deadline`: true with its status, false when it is
// still running then.
bool Reap(pid_t pid, double deadline, int& status) {
  for (;;) {
    const pid_t done = waitpid(pid, &status, WNOHANG);
    if (done == pid) return true;
    if (done < 0 && errno != EINTR) {
      status = 0;
      return true;  // nothing left to wait for
    }
    if (Now() >= deadline) return false;
    timespec pause{0, kReapPauseNanos};
    nanosleep(&pause, nullptr);
  }
}

std::string Seconds(double seconds) {
  std::string text = std::to_string(seconds);
  text.erase(text.find_last_not_of('0') + 1);
  if (!text.empty() && text.back() == '.') text.pop_back();
  return text;
}

// The watcher: in a session of its own, holding nothing of the program's
// (its descriptors on /dev/null), it runs the command and logs what comes
// of it.
void Watch(const DetachedCommand& command) {
  SetLogStderrIsCallers(true);  // its standard error is /dev/null
  const double start = Now();
  int in[2], out[2], report[2];
  if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0 || pipe2(report, O_CLOEXEC) != 0) {
    LogEvent(command.label + " not started: " + std::strerror(errno));
    return;
  }
  const pid_t pid = fork();
  if (pid == 0) RunCommand(command.command, in[0], out[1], report[1]);
  close(in[0]);
  close(out[1]);
  close(report[1]);
  if (pid < 0) {
    LogEvent(command.label + " not started: " + std::strerror(errno));
    return;
  }
  signal(SIGPIPE, SIG_IGN);  // a command that reads none of its input
  fcntl(in[1], F_SETFL, O_NONBLOCK);
  int failure = 0;
  ssize_t got;
  do got = read(report[0], &failure, sizeof failure);
  while (got < 0 && errno == EINTR);
  close(report[0]);
  if (got == sizeof failure) {
    int status = 0;
    waitpid(pid, &status, 0);
    LogEvent(command.label + " not started: /bin/sh: " + std::strerror(failure));
    return;
  }

  const double deadline = start + command.limitSeconds;
  OutputLines lines(command);
  int status = 0;
  bool ended = Converse(command, in[1], out[0], deadline, lines) && Reap(pid, deadline, status);
  if (!ended) {
    kill(-pid, SIGTERM);
    if (!Reap(pid, Now() + kKillGraceSeconds, status)) {
      kill(-pid, SIGKILL);
      waitpid(pid, &status, 0);
    }
  }
  close(out[0]);
  lines.End();
  if (!ended) {
    LogEvent(command.label + " ran past " + Seconds(command.limitSeconds) +
             " seconds and was ended");
  } else if (WIFSIGNALED(status)) {
    LogEvent(command.label + " failed: ended by signal " + std::to_string(WTERMSIG(status)) + " (" +
             strsignal(WTERMSIG(status)) + ")");
  } else if (WIFEXITED(status) && WEXITSTATUS(status) != 0) {
    const int code = WEXITSTATUS(status);
    const char* why = code == 127 ? ": not found" : code == 126 ? ": cannot be run" : "";
    LogEvent(command.label + " failed: exit status " + std::to_string(code) + why);
  }
}

}  // namespace

// In a child: descriptors first..last closed (close_range, or one by one on a kernel
// without it).
void CloseChildDescriptors(unsigned first, unsigned last) {
  if (first > last) return;
  if (close_range(first, last, 0) == 0) return;
  const long open = sysconf(_SC_OPEN_MAX);
  const unsigned limit = open > 0 && open < 1 << 20 ? unsigned(open) : 1u << 16;
  for (unsigned fd = first; fd <= last && fd < limit; ++fd) close(int(fd));
}

bool StartDetachedCommand(const DetachedCommand& command, std::string& error) {
  const pid_t middle = fork();
  if (middle < 0) {
    error = std::strerror(errno);
    return false;
  }
  if (middle == 0) {
    // The machine stops here: no interrupt handler of the program's, and
    // no hang-up, runs in these processes when they read the clock.
    Cli();
    safePoint.hangUpSignal = 0;
    // Nothing of the program's is kept: not the caller's line (a board
    // waits for it to close), not a lock, not the terminal.
    const int null = open("/dev/null", O_RDWR | O_CLOEXEC);
    for (int fd = 0; fd <= 2; ++fd) {
      if (null >= 0 && null != fd) dup2(null, fd);
    }
    CloseChildDescriptors(3, ~0u);
    DefaultSignals();
    setsid();
    const pid_t watcher = fork();
    if (watcher != 0) _exit(watcher < 0 ? 1 : 0);
    try {
      Watch(command);
    } catch (...) {
    }
    _exit(0);
  }
  int status = 0;
  while (waitpid(middle, &status, 0) < 0 && errno == EINTR) {
  }
  if (WIFEXITED(status) && WEXITSTATUS(status) != 0) {
    error = "no process could be made";
    return false;
  }
  return true;
}

}  // namespace pc
