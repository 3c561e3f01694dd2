// The whole-program tests' shop: a copy of the demo shop in a scratch
// folder named for the running test, the built door started there (on a
// caller's line, its clock the caller's to step, or locally with keys
// typed), and everything it left removed afterwards.
#pragma once
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/e2e/door_caller.h"
#include "tests/scratch_root.h"

namespace e2e {

class ShopFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    shop_ = testsupport::ScratchRoot() / ("shopwick-" + std::string(test->test_suite_name()) + "-" +
                                          std::to_string(getpid()) + "-" + test->name());
    std::filesystem::remove_all(shop_);
    std::filesystem::create_directories(shop_);
    testsupport::CopyDemoShop(shop_);
  }
  void TearDown() override {
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    EndCall();
    std::filesystem::remove_all(shop_);
  }

  // Starts the built shopwick in the shop with `arguments`, its clock at
  // clock_ (stepped by caller_). In the child, `setUp` arranges descriptors
  // 0 to 2, whatever else is handed over, and the environment.
  template <typename SetUp>
  void StartDoor(const std::vector<std::string>& arguments, SetUp setUp) {
    DoorClock clock;
    // Made before the fork: the child only arranges descriptors and execs.
    std::string door = SHOPWICK_BINARY_DIR "/shop/shopwick";
    std::vector<std::string> copies = arguments;
    std::vector<char*> argv{door.data()};
    for (std::string& argument : copies) argv.push_back(argument.data());
    argv.push_back(nullptr);
    pid_ = fork();
    ASSERT_GE(pid_, 0);
    if (pid_ == 0) {
      clock.Hand();
      setUp();
      if (chdir(shop_.c_str()) != 0) _exit(127);
      setenv("PC_CLOCK", clock_.c_str(), 1);
      setenv("PC_DATE", "2026-12-22", 1);
      setenv("PC_SCREEN_DUMP", "screen.txt", 1);
      execv(door.c_str(), argv.data());
      _exit(127);
    }
    caller_.clock = clock.Keep();
  }
  // The door's exit code, once it has ended (-1 if it does not in time).
  int DoorEnds(int seconds = 60) { return DoorExitCode(pid_, seconds); }
  // The caller's line closed and the clock's steps ended, for the next call.
  void EndCall() {
    if (caller_.fd >= 0) close(caller_.fd);
    caller_.LetTheClockRun();
    caller_ = Caller{};
  }

  // The shell command (run in the shop) that runs the door locally with
  // PC_KEYS `keys`, its screen dump, output and errors in screen`tag`.txt,
  // out`tag`.txt and err`tag`.txt. Its clock runs on at once whenever it
  // waits with nothing to do (descriptor 9 has no steps to wait for), so
  // pauses and the keyboard time-out take no real time.
  static std::string LocalDoor(const std::string& keys, const std::string& tag = "") {
    return "PC_DISPLAY=none PC_CLOCK=10:00:00@fd:9 PC_DATE=2026-12-22 PC_SCREEN_DUMP=screen" + tag +
           ".txt PC_KEYS='" + keys +
           "' '" SHOPWICK_BINARY_DIR "/shop/shopwick' DEMO.CFG LOCAL 9</dev/null > out" + tag +
           ".txt 2> err" + tag + ".txt";
  }
  // Runs `command` with the shop as the working directory; its exit code.
  int InShop(const std::string& command) const {
    const int status = std::system(("cd '" + shop_.string() + "' && " + command).c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  std::string ShopFile(const std::string& name) const { return ReadWhole(shop_ / name); }
  std::string Errors() const { return ShopFile("err.txt"); }
  std::string Screen() const { return ShopFile("screen.txt"); }

  std::filesystem::path shop_;
  pid_t pid_ = -1;
  Caller caller_;
  std::string clock_ = kDoorClock;  // door time passes as the caller steps it
};

}  // namespace e2e
