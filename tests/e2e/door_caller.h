// The far end of a built door's line, for the whole-program tests: reading
// what the door sends (on a socket or a pty master), typing, stepping the
// door's clock, and the demo shop's whole order played as a caller.
#pragma once
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "tests/demo_shop.h"
#include "tests/remote_caller.h"

namespace e2e {

using testsupport::ReadWhole;
using testsupport::WithoutAnsi;

// The descriptor a door started by these tests reads its clock's steps
// from, and the setting that says so: door time passes only when the test
// lets it (the door's pauses), never by itself, however slow or busy the
// machine is.
constexpr int kDoorClockFd = 9;
constexpr const char* kDoorClock = "10:00:00@fd:9";

// In a door's child: descriptor `fd` becomes `to` for the door, whatever
// either number was (moved out of the way first, so that handing one over
// never overwrites the next).
inline void HandOver(int fd, int to) {
  const int moved = fcntl(fd, F_DUPFD, 100);
  dup2(moved, to);
  close(moved);
}

// The test's end of a door's clock: made before the door starts; in the
// child, Hand() puts the door's end at kDoorClockFd.
struct DoorClock {
  int fds[2] = {-1, -1};
  DoorClock() { EXPECT_EQ(pipe2(fds, O_CLOEXEC), 0); }
  void Hand() const { HandOver(fds[0], kDoorClockFd); }
  // The parent keeps the end it writes steps to.
  int Keep() {
    close(fds[0]);
    return fds[1];
  }
};

// The far end of the door's line; a key that cannot be sent fails the test.
class Caller : public testsupport::RemoteCaller {
 public:
  int clock = -1;  // steps to the door's clock (DoorClock), or -1

  void Type(const std::string& keys) { ASSERT_TRUE(Send(keys)); }
  // Lets `seconds` of door time pass while the door waits for it (a pause
  // after a message).
  void Step(double seconds) {
    ASSERT_GE(clock, 0);
    const std::string line = std::to_string(seconds) + "\n";
    ASSERT_EQ(write(clock, line.data(), line.size()), static_cast<ssize_t>(line.size()));
  }
  // The end of the steps: from now on the door's clock runs on whenever
  // it waits (its time-outs come at once).
  void LetTheClockRun() {
    if (clock >= 0) close(clock);
    clock = -1;
  }
  // Everything until the door hangs up. The door's clock runs on from
  // here: the door is ending, and what it waits for at its end in door time
  // (on a pty, some seconds after its last write) passes at once.
  void ReadToEnd() {
    LetTheClockRun();
    RemoteCaller::ReadToEnd();
  }
};

// The exit code of the door `pid`, once it has ended (-1 if it does not in
// `seconds`, a bound for a door that hangs); `pid` becomes -1 when it has
// been waited for.
inline int DoorExitCode(pid_t& pid, int seconds = 60) {
  const int ended = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
  if (ended < 0) return -1;
  pollfd wait{ended, POLLIN, 0};
  const int ready = poll(&wait, 1, seconds * 1000);
  close(ended);
  int status = 0;
  if (ready != 1 || waitpid(pid, &status, 0) != pid) return -1;
  pid = -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// From the welcome to the filled-in address on the order-form menu.
inline void ShopUpToTheAddress(Caller& caller, const std::string& enter) {
  ASSERT_TRUE(caller.WaitFor("to continue:"));
  caller.Type("x");
  ASSERT_TRUE(caller.WaitFor("Command or Store Name:"));
  caller.Type("lanterns" + enter);
  ASSERT_TRUE(caller.WaitFor("Quit   :"));
  caller.Type("1" + enter);
  ASSERT_TRUE(caller.WaitFor("Storm lantern, brass"));
  caller.Type("O");
  ASSERT_TRUE(caller.WaitFor("added to Order Form."));
  caller.Step(3);  // the message's pause
  ASSERT_TRUE(caller.WaitFor("Quit   :"));
  caller.Type("5" + enter);
  ASSERT_TRUE(caller.WaitFor("Carriage lamp, brass"));
  caller.Type("O");
  ASSERT_TRUE(caller.WaitFor("added to Order Form."));
  caller.Step(3);
  ASSERT_TRUE(caller.WaitFor("Quit   :"));
  caller.Type("O" + enter);
  ASSERT_TRUE(caller.WaitFor("Enter Choice:"));
  caller.Type("F");
  ASSERT_TRUE(caller.WaitFor("Enter your Full Name:"));
}

// The whole order: two lanterns, the address, the form received, and the
// caller back out of the door.
inline void ShopAWholeOrder(Caller& caller) {
  ShopUpToTheAddress(caller, "\r");
  const char* answers[][2] = {{"Jane Tester\r", "Street Address:"},
                              {"1 Elm Street\r", "Additional Street Address:"},
                              {"\r", "City:"},
                              {"Springfield\r", "State:"},
                              {"IL\r", "Zip Code:"},
                              {"62701\r", "Sales Tax"},
                              {"6.25\r", "Everything Correct?"},
                              {"y", "Enter Choice:"},
                              {"R", "Press Any Key to Continue"},
                              {"x", "Press Any Key to Continue"},
                              {"y", "Enter Choice:"},
                              {"Q", "Quit   :"},
                              {"Q\r", "Abort"},
                              {"Y", "Command or Store Name:"},
                              {"quit\r", "Come back soon!"}};
  for (const auto& [keys, next] : answers) {
    caller.Type(keys);
    ASSERT_TRUE(caller.WaitFor(next))
        << keys << " then " << next << ": " << WithoutAnsi(caller.received.substr(caller.seen));
  }
  caller.ReadToEnd();
}

// The order form's lines as the caller received them.
inline void ExpectTheOrderForm(const Caller& caller) {
  const std::string seen = WithoutAnsi(caller.received);
  for (const char* line :
       {" \xB3 STM100 \xB3  Storm lantern, brass", "SUB-TOTAL    64.45 \xB3", "TAX     4.03 \xB3",
        "SHIPPING     4.50 \xB3", "TOTAL    72.98 \xB3",
        "To order: mail this form with your check or money order to the address\r\n"})
    EXPECT_NE(seen.find(line), std::string::npos) << line;
}

}  // namespace e2e
