// Helpers shared by the test programs: a scratch working directory per test,
// whole-file reads and writes, and catching the program's end.
#pragma once
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "pc/dos.h"
#include "tests/scratch_root.h"

namespace testsupport {

// A fresh directory named for the running test, made the working directory
// while the test runs and removed afterwards.
class ScratchDirectory {
 public:
  explicit ScratchDirectory(const std::string& tag)
      : path_(ScratchRoot() /
              ("shopwick-" + tag + "-" + std::to_string(getpid()) + "-" + TestNameAsOnePart())),
        previous_(std::filesystem::current_path()) {
    std::filesystem::remove_all(path_);
    std::filesystem::create_directories(path_);
    std::filesystem::current_path(path_);
  }
  ~ScratchDirectory() {
    std::filesystem::current_path(previous_);
    std::filesystem::remove_all(path_);
  }
  ScratchDirectory(const ScratchDirectory&) = delete;
  ScratchDirectory& operator=(const ScratchDirectory&) = delete;
  const std::filesystem::path& path() const { return path_; }

 private:
  // A parameterized test's name holds a "/": one folder, not two, or the
  // outer one is left behind.
  static std::string TestNameAsOnePart() {
    std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    for (char& c : name)
      if (c == '/') c = '-';
    return name;
  }

  std::filesystem::path path_, previous_;
};

inline void WriteFile(const std::string& name, const std::string& bytes) {
  std::ofstream(name, std::ios::binary) << bytes;
}

inline std::string ReadFile(const std::string& name) {
  std::ifstream in(name, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The texts of the sysop's log's lines (SHOPWICK.LOG in the working
// directory), each without its date, time, node and program name.
inline std::vector<std::string> SysopLogEvents() {
  std::vector<std::string> events;
  std::istringstream log(ReadFile("SHOPWICK.LOG"));
  const std::string program = std::string(" ") + program_invocation_short_name + ": ";
  for (std::string line; std::getline(log, line);) {
    const size_t at = line.find(program);
    events.push_back(at == std::string::npos ? "(no program name) " + line
                                             : line.substr(at + program.size()));
  }
  return events;
}

// Runs something that must end the program; gives the exit code.
template <typename F>
int ExitCodeOf(F f) {
  try {
    f();
  } catch (const pc::ProgramEnd& end) {
    return end.code;
  }
  ADD_FAILURE() << "the program did not end";
  return -1;
}

}  // namespace testsupport
