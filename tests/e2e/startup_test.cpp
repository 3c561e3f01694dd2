// The door program's start-up as a user meets it: the built shopwick run
// with bad command lines and configuration files (messages on standard
// error with no display, exit code 1).
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace {

struct Outcome {
  int exitCode = -1;
  std::string standardError;
  std::string screen;  // PC_SCREEN_DUMP
};

std::string ReadWhole(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << file.rdbuf();
  return bytes.str();
}

class Shopwick : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/shopwick-start-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    directory_ = pattern;
  }
  void TearDown() override { std::filesystem::remove_all(directory_); }

  void WriteFile(const std::string& name, const std::string& bytes) {
    std::ofstream(directory_ + "/" + name, std::ios::binary) << bytes;
  }

  // Runs shopwick in the scratch directory; `arguments` and `environment`
  // are put on a shell line as they are.
  Outcome Run(const std::string& arguments, const std::string& environment = "") {
    const std::string command =
        "cd '" + directory_ + "' && env PC_DISPLAY=none PC_CLOCK=12:00:00 " +
        "PC_SCREEN_DUMP=screen.txt " + environment + " '" + SHOPWICK_BINARY_DIR "/shop/shopwick' " +
        arguments + " </dev/null >stdout.txt 2>stderr.txt";
    const int status = std::system(command.c_str());
    Outcome outcome;
    if (WIFEXITED(status)) outcome.exitCode = WEXITSTATUS(status);
    outcome.standardError = ReadWhole(directory_ + "/stderr.txt");
    outcome.screen = ReadWhole(directory_ + "/screen.txt");
    return outcome;
  }

  std::string directory_;
};

const std::string kUsage =
    "Example: DOOR DOORCONF.CFG        (for local or remote use)\n"
    "         DOOR DOORCONF.CFG LOCAL  (for local mode use)\n";

TEST_F(Shopwick, StartupFailures) {
  WriteFile("SHORT.CFG", "C:\\PCB\\PCBOARD.SYS\r\nLantern BBS\r\nAda\r\n");
  struct Case {
    const char* arguments;
    std::string message;
  } cases[] = {
      {"", "No configuration file given!\n" + kUsage},
      {"LOCAL", "Must still include a configuration file for local mode use!\n" + kUsage},
      {"local DOOR.CFG", "Must still include a configuration file for local mode use!\n" + kUsage},
      {"missing.cfg LOCAL", "Configuration file ( MISSING.CFG ) not found!\n"},
      {"short.cfg LOCAL",
       "Input past end of file: configuration file ( SHORT.CFG ) has fewer than 4 lines!\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.arguments);
    const Outcome outcome = Run(c.arguments);
    EXPECT_EQ(outcome.exitCode, 1);
    EXPECT_EQ(outcome.standardError, c.message);
    EXPECT_EQ(outcome.screen.substr(0, c.message.find('\n')),
              c.message.substr(0, c.message.find('\n')))
        << "the local screen shows it too";
  }
}

// ADDR=&H3F6 puts the interrupt identification on COM1's receive buffer,
// which never reads "nothing pending": the door reports the port missing
// and ends instead of spinning.
TEST_F(Shopwick, PortThatDoesNotAnswerEndsStartUp) {
  WriteFile("REMOTE.CFG", "DOOR.SYS\r\nLantern BBS\r\nAda\r\nLovelace\r\n");
  std::string doorSys;
  for (const char* line : {"COM1:",    "2400",        "8",           "1",   "N",   "-1", "-1", "-1",
                           "-1",       "JANE TESTER", "SPRINGFIELD", "555", "555", "PW", "10", "5",
                           "12/21/26", "3600",        "60",          "GR",  "0",   "Y"})
    doorSys += std::string(line) + "\r\n";
  WriteFile("DOOR.SYS", doorSys);
  const Outcome outcome = Run("REMOTE.CFG IRQ=4 'ADDR=&H3F6'", "PC_COM1=stdio");
  EXPECT_EQ(outcome.exitCode, 1);
  EXPECT_EQ(outcome.standardError, "Error -9 opening comm port: no UART answers at address 3F6h\n");
  EXPECT_NE(outcome.screen.find("Error -9 opening comm port"), std::string::npos);
}

}  // namespace
