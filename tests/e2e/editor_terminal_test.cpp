// The built shopedit and the terminal it runs on: leading its pty's session
// (as `ssh -t host shopedit TEAS` starts it) the pty is still the sysop's
// screen and keyboard; with no terminal at all it says why in one line and
// ends with exit 1 when it waits for a key.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/pty_session.h"
#include "tests/scratch_root.h"

namespace {

namespace fs = std::filesystem;

const std::string kEditor = SHOPWICK_BINARY_DIR "/editor/shopedit";

class EditorTerminal : public ::testing::Test {
 protected:
  void SetUp() override {
    directory_ = testsupport::MakeScratchDirectory("shopedit-terminal");
    ASSERT_FALSE(directory_.empty());
  }
  void TearDown() override { fs::remove_all(directory_); }

  // The editor's command line and an environment of only `environment`
  // (no PC_ settings from the test's own), made before the fork.
  struct Command {
    std::vector<std::string> arguments, environment;
    std::vector<char*> argv, envp;
    void Seal() {
      argv.push_back(const_cast<char*>(kEditor.c_str()));
      for (std::string& a : arguments) argv.push_back(a.data());
      argv.push_back(nullptr);
      for (std::string& e : environment) envp.push_back(e.data());
      envp.push_back(nullptr);
    }
  };
  // In the child: into the scratch directory, and the editor.
  [[noreturn]] void Exec(Command& command) {
    if (chdir(directory_.c_str()) != 0) _exit(126);
    execve(kEditor.c_str(), command.argv.data(), command.envp.data());
    _exit(127);
  }

  static int ExitCode(pid_t pid) {
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }

  fs::path directory_;
};

// Reads `fd` until `text` has come or the other end is gone; 20 s is only a
// guard against a program that never answers.
bool ReadUntil(int fd, const std::string& text, std::string& got) {
  while (got.find(text) == std::string::npos) {
    pollfd wait{fd, POLLIN, 0};
    if (poll(&wait, 1, 20000) <= 0) return false;
    char buffer[4096];
    const ssize_t n = read(fd, buffer, sizeof buffer);
    if (n <= 0) return false;
    got.append(buffer, size_t(n));
  }
  return true;
}

TEST_F(EditorTerminal, APtyTheEditorLeadsIsTheSysopsTerminal) {
  const int master = posix_openpt(O_RDWR | O_NOCTTY);
  ASSERT_GE(master, 0);
  ASSERT_EQ(grantpt(master), 0);
  ASSERT_EQ(unlockpt(master), 0);
  const std::string slave = ptsname(master);
  Command command;
  command.environment.push_back("TERM=xterm");
  command.Seal();
  const pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    testsupport::LeadSessionOnPty(slave, master);
    Exec(command);
  }
  std::string shown;
  EXPECT_TRUE(ReadUntil(master, "Shopwick Editor", shown)) << shown;
  ASSERT_EQ(write(master, "\x1b", 1), 1);   // Esc at the command prompt: the editor ends
  ReadUntil(master, "never shown", shown);  // to the pty's hang-up as the editor ends
  close(master);
  EXPECT_EQ(ExitCode(pid), 0);
}

// No terminal: a new session without one, pipes for the standard handles.
// The editor runs to its first wait for a key that nothing can give: at
// once without PC_KEYS, or once its keys are typed out.
TEST_F(EditorTerminal, WithNoTerminalItSaysWhyAndEndsWithOne) {
  struct Case {
    const char* keys;
    const char* message;
  };
  const Case cases[] = {
      {nullptr, "shopedit: no terminal to run on (start it on one; over ssh, use ssh -t)\n"},
      {"O", "shopedit: the keys of PC_KEYS ran out, and no terminal can type more\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys ? c.keys : "no keys");
    int in[2], out[2], err[2];
    ASSERT_EQ(pipe(in), 0);
    ASSERT_EQ(pipe(out), 0);
    ASSERT_EQ(pipe(err), 0);
    Command command;
    if (c.keys)
      command.environment.push_back(std::string("PC_KEYS=") + c.keys);
    else
      command.arguments.push_back("TEAS");
    command.Seal();
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      setsid();
      dup2(in[0], 0);
      dup2(out[1], 1);
      dup2(err[1], 2);
      for (int fd : {in[0], in[1], out[0], out[1], err[0], err[1]}) close(fd);
      Exec(command);
    }
    close(in[0]);
    close(out[1]);
    close(err[1]);
    std::string errors, output;
    ReadUntil(err[0], "never shown", errors);  // to the end of its standard error
    ReadUntil(out[0], "never shown", output);
    close(in[1]);
    close(out[0]);
    close(err[0]);
    EXPECT_EQ(ExitCode(pid), 1);
    EXPECT_EQ(errors, c.message);
    EXPECT_EQ(output, "");
  }
}

}  // namespace
