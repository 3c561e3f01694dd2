// The door program's start-up as a user meets it: the built shopwick run
// with bad command lines, configuration files, drop files and ports
// (messages on standard error with no display, each with its exit code).
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "tests/demo_shop.h"
#include "tests/scratch_root.h"

namespace {

// What one run of the door leaves behind, filled by Run and compared by the tests. The exit code
// stays -1 unless the shell ended normally, and no case expects -1.
struct Outcome {
  int exitCode = -1;
  std::string standardError;
  std::string screen;  // PC_SCREEN_DUMP
};

using testsupport::ReadWhole;

// Each test works in a scratch directory of its own: WriteFile puts configuration and drop files
// there, and Run starts the door there, so bare names such as DOOR.SYS resolve to them.
class Shopwick : public ::testing::Test {
 protected:
  void SetUp() override {
    directory_ = testsupport::MakeScratchDirectory("shopwick-start");
    // A fatal failure here skips the test body. With an empty name, WriteFile would write at the
    // root of the file system.
    ASSERT_FALSE(directory_.empty());
  }
  void TearDown() override { std::filesystem::remove_all(directory_); }

  // Binary mode keeps the bytes as given, CR LF included. The temporary stream closes at the end
  // of the statement, so the file is complete before a run starts.
  void WriteFile(const std::string& name, const std::string& bytes) {
    std::ofstream(directory_ + "/" + name, std::ios::binary) << bytes;
  }

  // Runs shopwick in the scratch directory; `arguments` and `environment`
  // are put on a shell line as they are.
  Outcome Run(const std::string& arguments, const std::string& environment = "") {
    // The caller's settings follow the fixed ones, so env lets them override these. The shell
    // splits both strings, so a value with blanks, quotes or an ampersand must arrive already
    // quoted.
    const std::string command =
        "cd '" + directory_ + "' && env PC_DISPLAY=none PC_CLOCK=12:00:00 " +
        "PC_SCREEN_DUMP=screen.txt " + environment + " '" + SHOPWICK_BINARY_DIR "/shop/shopwick' " +
        arguments + " </dev/null >stdout.txt 2>stderr.txt";
    const int status = std::system(command.c_str());
    Outcome outcome;
    // std::system gives a wait status, not an exit code; the code can be taken out only after a
    // normal exit.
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

// A loopback port that refuses connections for as long as the socket
// lives: bound, never listening, so no one else can take it meanwhile.
class RefusingPort {
 public:
  // Port 0 in the zeroed address makes the system pick a free port, and getsockname then reads
  // which one. If either call fails, hostPort_ stays empty, which the test checks before using it.
  RefusingPort() {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    fd_ = socket(AF_INET, SOCK_STREAM, 0);
    if (bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length) == 0)
      hostPort_ = "127.0.0.1:" + std::to_string(ntohs(address.sin_port));
  }
  ~RefusingPort() { close(fd_); }
  const std::string& HostPort() const { return hostPort_; }

 private:
  int fd_ = -1;
  std::string hostPort_;
};

TEST_F(Shopwick, StartupFailures) {
  // Three lines, one fewer than the four the door asks for. The cases name this file in lower
  // case, while the message gives it in capitals.
  WriteFile("SHORT.CFG", "C:\\PCB\\PCBOARD.SYS\r\nLantern BBS\r\nAda\r\n");
  WriteFile("OTHER.CFG", "/bbs/node1/exitinfo.bbs\r\nLantern BBS\r\nAda\r\nLovelace\r\n");
  WriteFile("DOOR.CFG", "DOOR.SYS\r\nLantern BBS\r\nAda\r\nLovelace\r\n");
  WriteFile("DOOR.SYS", "COM1:\r\n2400\r\n8\r\n1\r\n");
  // A directory under a configuration file's name exists but cannot be read as a file, which gives
  // the access error instead of "not found".
  std::filesystem::create_directory(directory_ + "/FOLDER.CFG");
  // Must outlive the loop below: its destructor gives the port back, and another program could
  // then listen there.
  const RefusingPort refusing;
  const std::string refused = refusing.HostPort();
  ASSERT_FALSE(refused.empty());
  const std::string usage =
      "Usage: shopwick CONFIG [-D DROPFILE] [-N NODE] [-COM LINE] [KEYWORD...]\n";
  // The rows follow the start-up stages: 2 for the command line or configuration, 3 for the drop
  // file, 4 for the port.
  struct Case {
    std::string arguments;
    int exitCode;
    std::string message;
    std::string environment = {};  // before the program, as a shell sets it
  } cases[] = {
      {"", 2, "No configuration file given!\n" + kUsage},
      {"LOCAL", 2, "Must still include a configuration file for local mode use!\n" + kUsage},
      {"local DOOR.CFG", 2,
       "Must still include a configuration file for local mode use!\n" + kUsage},
      {"missing.cfg LOCAL", 2, "Configuration file ( MISSING.CFG ) not found!\n"},
      {"short.cfg LOCAL", 2,
       "Input past end of file: configuration file ( SHORT.CFG ) has fewer than 4 lines!\n"},
      {"folder.cfg LOCAL", 2,
       "Could not read configuration file ( FOLDER.CFG ): Access denied (DOS error 5)\n"},
      {"DOOR.CFG --bogus", 2, "Unknown option --bogus\n" + usage},
      {"DOOR.CFG -X LOCAL", 2, "Unknown option -X\n" + usage},
      {"DOOR.CFG -N", 2, "-N needs a value\n"},
      {"DOOR.CFG -D '' -N 2", 2, "-D needs a value\n"},
      {"DOOR.CFG -N '' LOCAL", 2, "-N needs a value\n"},
      {"DOOR.CFG -node none", 2, "-node needs a node number from 1 to 32767, not \"none\"\n"},
      {"DOOR.CFG -COM telnet:bbs:23", 2,
       "-COM: unknown line \"telnet:bbs:23\" (stdio, fd:N, tcp:HOST:PORT, "
       "tcp-listen:HOST:PORT, tty:PATH)\n"},
      {"DOOR.CFG -COM fd:abc", 2, "-COM: fd: needs a descriptor number, not \"abc\"\n"},
      {"OTHER.CFG", 3,
       "Drop file ( /bbs/node1/exitinfo.bbs ) is of no kind this door reads!\n"
       "Known: PCBOARD.SYS, DOOR.SYS, DOOR32.SYS, CALLINFO.BBS, DORINFOn.DEF\n"},
      {"DOOR.CFG -D /no/such/Node1/door32.sys", 3,
       "Could not find ( /no/such/Node1/door32.sys )!\n"},
      // A value with a quote and a blank in it stays whole.
      {"DOOR.CFG -D '/no/such/Jane \"JT\" Tester/door.sys'", 3,
       "Could not find ( /no/such/Jane \"JT\" Tester/door.sys )!\n"},
      {"DOOR.CFG", 4,
       "Error -9 opening comm port\nCOM1 has no line: give -COM or PC_COM1, or start the door "
       "with the caller on standard input and output\n"},
      {"DOOR.CFG -COM tcp:" + refused, 4,
       "COM1 on tcp:" + refused + ": " + refused + ": Connection refused\n"},
      {"DOOR.CFG", 4, "PC_COM1: " + refused + ": Connection refused\n", "PC_COM1=tcp:" + refused},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.arguments + " " + c.environment);
    const Outcome outcome = Run(c.arguments, c.environment);
    EXPECT_EQ(outcome.exitCode, c.exitCode);
    EXPECT_EQ(outcome.standardError, c.message);
    // Only the first line is compared, up to where the screen would wrap it. "No configuration
    // file given!" is compared over 28 characters, while the longer "-COM: unknown line" message
    // is cut at 80.
    const size_t shown = std::min<size_t>(c.message.find('\n'), 80);  // the screen's width
    EXPECT_EQ(outcome.screen.substr(0, shown), c.message.substr(0, shown))
        << "the local screen shows it too";
  }
}

TEST_F(Shopwick, HelpAndVersionAnswerOnStandardOutput) {
  for (const char* program : {"shop/shopwick", "editor/shopedit"}) {
    for (const char* option : {"--help", "--version"}) {
      SCOPED_TRACE(std::string(program) + " " + option);
      const std::string command = "'" SHOPWICK_BINARY_DIR "/" + std::string(program) + "' " +
                                  option + " >'" + directory_ + "/out.txt' 2>&1 </dev/null";
      const int status = std::system(command.c_str());
      // Fatal, because WEXITSTATUS means nothing unless the shell exited normally.
      ASSERT_TRUE(WIFEXITED(status));
      EXPECT_EQ(WEXITSTATUS(status), 0);
      const std::string out = ReadWhole(directory_ + "/out.txt");
      if (std::string(option) == "--version") {
        // Starting rfind at 0 allows a match only at the very beginning, and "shop" begins both
        // program names.
        EXPECT_EQ(out.rfind("shop", 0), 0u) << out;
        EXPECT_NE(out.find("1.0"), std::string::npos) << out;
      } else {
        EXPECT_NE(out.find("Usage:"), std::string::npos) << out;
      }
    }
  }
}

// ADDR=&H3F6 puts the interrupt identification on COM1's receive buffer,
// which never reads "nothing pending": the door reports the port missing
// and ends instead of spinning.
TEST_F(Shopwick, PortThatDoesNotAnswerEndsStartUp) {
  WriteFile("REMOTE.CFG", "DOOR.SYS\r\nLantern BBS\r\nAda\r\nLovelace\r\n");
  WriteFile("DOOR.SYS", testsupport::DoorSys());
  // The single quotes stop the shell from taking & as its background operator. PC_COM1 gives the
  // port a line, so the failure comes from the address: the identification register lies 2 above
  // the base, and 3F6h + 2 is 3F8h, COM1's receive buffer.
  const Outcome outcome = Run("REMOTE.CFG IRQ=4 'ADDR=&H3F6'", "PC_COM1=stdio");
  EXPECT_EQ(outcome.exitCode, 4);
  EXPECT_EQ(outcome.standardError, "Error -9 opening comm port\nNo UART answers at address 3F6h\n");
  EXPECT_NE(outcome.screen.find("Error -9 opening comm port"), std::string::npos);
}

}  // namespace
