// The built shopedit and the terminal it runs on: leading its pty's session
#include "tests/scratch_root.h"
// (as `ssh -t host shopedit TEAS` starts it) the pty is still the sysop's
#include "tests/scratch_root.h"
// screen and keyboard; with no terminal at all it says why in one line and
#include "tests/scratch_root.h"
// ends with exit 1 when it waits for a key.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/scratch_root.h"
namespace {
#include "tests/scratch_root.h"
namespace fs = std::filesystem;
#include "tests/scratch_root.h"
const std::string kEditor = SHOPWICK_BINARY_DIR "/editor/shopedit";
#include "tests/scratch_root.h"
class EditorTerminal : public ::testing::Test {
#include "tests/scratch_root.h"
 protected:
#include "tests/scratch_root.h"
  void SetUp() override {
#include "tests/scratch_root.h"
    directory_ = testsupport::MakeScratchDirectory("shopedit-terminal");
#include "tests/scratch_root.h"
    ASSERT_FALSE(directory_.empty());
#include "tests/scratch_root.h"
  }
#include "tests/scratch_root.h"
  void TearDown() override {
    fs::remove_all(directory_);
  }
#include "tests/scratch_root.h"
  // The editor's command line and an environment of only `environment`
#include "tests/scratch_root.h"
  // (no PC_ settings from the test's own), made before the fork.
#include "tests/scratch_root.h"
  struct Command {
#include "tests/scratch_root.h"
    std::vector<std::string> arguments, environment;
#include "tests/scratch_root.h"
    std::vector<char*> argv, envp;
#include "tests/scratch_root.h"
    void Seal() {
#include "tests/scratch_root.h"
      argv.push_back(const_cast<char*>(kEditor.c_str()));
#include "tests/scratch_root.h"
      for (std::string& a : arguments) argv.push_back(a.data());
#include "tests/scratch_root.h"
      argv.push_back(nullptr);
#include "tests/scratch_root.h"
      for (std::string& e : environment) envp.push_back(e.data());
#include "tests/scratch_root.h"
      envp.push_back(nullptr);
#include "tests/scratch_root.h"
    }
#include "tests/scratch_root.h"
  };
#include "tests/scratch_root.h"
  // In the child: into the scratch directory, and the editor.
#include "tests/scratch_root.h"
  [[noreturn]] void Exec(Command& command) {
#include "tests/scratch_root.h"
    if (chdir(directory_.c_str()) != 0) _exit(126);
#include "tests/scratch_root.h"
    execve(kEditor.c_str(), command.argv.data(), command.envp.data());
#include "tests/scratch_root.h"
    _exit(127);
#include "tests/scratch_root.h"
  }
#include "tests/scratch_root.h"
  static int ExitCode(pid_t pid) {
#include "tests/scratch_root.h"
    int status = 0;
#include "tests/scratch_root.h"
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
#include "tests/scratch_root.h"
    }
#include "tests/scratch_root.h"
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
#include "tests/scratch_root.h"
  }
#include "tests/scratch_root.h"
  fs::path directory_;
#include "tests/scratch_root.h"
};
#include "tests/scratch_root.h"
// Reads `fd` until `text` has come or the other end is gone; 20 s is only a
#include "tests/scratch_root.h"
// guard against a program that never answers.
#include "tests/scratch_root.h"
bool ReadUntil(int fd, const std::string& text, std::string& got) {
#include "tests/scratch_root.h"
  while (got.find(text) == std::string::npos) {
#include "tests/scratch_root.h"
    pollfd wait{fd, POLLIN, 0};
#include "tests/scratch_root.h"
    if (poll(&wait, 1, 20000) <= 0) return false;
#include "tests/scratch_root.h"
    char buffer[4096];
#include "tests/scratch_root.h"
    const ssize_t n = read(fd, buffer, sizeof buffer);
#include "tests/scratch_root.h"
    if (n <= 0) return false;
#include "tests/scratch_root.h"
    got.append(buffer, size_t(n));
#include "tests/scratch_root.h"
  }
#include "tests/scratch_root.h"
  return true;
#include "tests/scratch_root.h"
}
#include "tests/scratch_root.h"
TEST_F(EditorTerminal, APtyTheEditorLeadsIsTheSysopsTerminal) {
#include "tests/scratch_root.h"
  const int master = posix_openpt(O_RDWR | O_NOCTTY);
#include "tests/scratch_root.h"
  ASSERT_GE(master, 0);
#include "tests/scratch_root.h"
  ASSERT_EQ(grantpt(master), 0);
#include "tests/scratch_root.h"
  ASSERT_EQ(unlockpt(master), 0);
#include "tests/scratch_root.h"
  const std::string slave = ptsname(master);
#include "tests/scratch_root.h"
  Command command;
#include "tests/scratch_root.h"
  command.environment.push_back("TERM=xterm");
#include "tests/scratch_root.h"
  command.Seal();
#include "tests/scratch_root.h"
  const pid_t pid = fork();
#include "tests/scratch_root.h"
  ASSERT_GE(pid, 0);
#include "tests/scratch_root.h"
  if (pid == 0) {
#include "tests/scratch_root.h"
    // As sshd starts a command with -t: a new session, the pty its
#include "tests/scratch_root.h"
    // controlling terminal and standard handles.
#include "tests/scratch_root.h"
    setsid();
#include "tests/scratch_root.h"
    const int fd = open(slave.c_str(), O_RDWR);
#include "tests/scratch_root.h"
    if (fd < 0 || ioctl(fd, TIOCSCTTY, 0) != 0) _exit(125);
#include "tests/scratch_root.h"
    for (int standard = 0; standard <= 2; ++standard) dup2(fd, standard);
#include "tests/scratch_root.h"
    close(master);
#include "tests/scratch_root.h"
    Exec(command);
#include "tests/scratch_root.h"
  }
#include "tests/scratch_root.h"
  std::string shown;
#include "tests/scratch_root.h"
  EXPECT_TRUE(ReadUntil(master, "Shopwick Editor", shown)) << shown;
#include "tests/scratch_root.h"
  ASSERT_EQ(write(master, "\x1b", 1), 1);  // Esc at the command prompt: the editor ends
#include "tests/scratch_root.h"
  ReadUntil(master, "never shown", shown);  // to the pty's hang-up as the editor ends
#include "tests/scratch_root.h"
  close(master);
#include "tests/scratch_root.h"
  EXPECT_EQ(ExitCode(pid), 0);
#include "tests/scratch_root.h"
}
#include "tests/scratch_root.h"
// No terminal: a new session without one, pipes for the standard handles.
#include "tests/scratch_root.h"
// The editor runs to its first wait for a key that nothing can give: at
#include "tests/scratch_root.h"
// once without PC_KEYS, or once its keys are typed out.
#include "tests/scratch_root.h"
TEST_F(EditorTerminal, WithNoTerminalItSaysWhyAndEndsWithOne) {
#include "tests/scratch_root.h"
  struct Case {
#include "tests/scratch_root.h"
    const char* keys;
#include "tests/scratch_root.h"
    const char* message;
#include "tests/scratch_root.h"
  };
#include "tests/scratch_root.h"
  const Case cases[] = {
#include "tests/scratch_root.h"
      {nullptr, "shopedit: no terminal to run on (start it on one; over ssh, use ssh -t)\n"},
#include "tests/scratch_root.h"
      {"O", "shopedit: the keys of PC_KEYS ran out, and no terminal can type more\n"},
#include "tests/scratch_root.h"
  };
#include "tests/scratch_root.h"
  for (const Case& c : cases) {
#include "tests/scratch_root.h"
    SCOPED_TRACE(c.keys ? c.keys : "no keys");
#include "tests/scratch_root.h"
    int in[2], out[2], err[2];
#include "tests/scratch_root.h"
    ASSERT_EQ(pipe(in), 0);
#include "tests/scratch_root.h"
    ASSERT_EQ(pipe(out), 0);
#include "tests/scratch_root.h"
    ASSERT_EQ(pipe(err), 0);
#include "tests/scratch_root.h"
    Command command;
#include "tests/scratch_root.h"
    if (c.keys)
#include "tests/scratch_root.h"
      command.environment.push_back(std::string("PC_KEYS=") + c.keys);
#include "tests/scratch_root.h"
    else
#include "tests/scratch_root.h"
      command.arguments.push_back("TEAS");
#include "tests/scratch_root.h"
    command.Seal();
#include "tests/scratch_root.h"
    const pid_t pid = fork();
#include "tests/scratch_root.h"
    ASSERT_GE(pid, 0);
#include "tests/scratch_root.h"
    if (pid == 0) {
#include "tests/scratch_root.h"
      setsid();
#include "tests/scratch_root.h"
      dup2(in[0], 0);
#include "tests/scratch_root.h"
      dup2(out[1], 1);
#include "tests/scratch_root.h"
      dup2(err[1], 2);
#include "tests/scratch_root.h"
      for (int fd : {in[0], in[1], out[0], out[1], err[0], err[1]}) close(fd);
#include "tests/scratch_root.h"
      Exec(command);
#include "tests/scratch_root.h"
    }
#include "tests/scratch_root.h"
    close(in[0]);
#include "tests/scratch_root.h"
    close(out[1]);
#include "tests/scratch_root.h"
    close(err[1]);
#include "tests/scratch_root.h"
    std::string errors, output;
#include "tests/scratch_root.h"
    ReadUntil(err[0], "never shown", errors);  // to the end of its standard error
#include "tests/scratch_root.h"
    ReadUntil(out[0], "never shown", output);
#include "tests/scratch_root.h"
    close(in[1]);
#include "tests/scratch_root.h"
    close(out[0]);
#include "tests/scratch_root.h"
    close(err[0]);
#include "tests/scratch_root.h"
    EXPECT_EQ(ExitCode(pid), 1);
#include "tests/scratch_root.h"
    EXPECT_EQ(errors, c.message);
#include "tests/scratch_root.h"
    EXPECT_EQ(output, "");
#include "tests/scratch_root.h"
  }
#include "tests/scratch_root.h"
}
#include "tests/scratch_root.h"
}  // namespace
#include "tests/scratch_root.h"
