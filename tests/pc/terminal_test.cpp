// The sysop's terminal on a pty: raw mode and its restoring, keys from it,
// drawing on it, the shell's suspend and resume, the screen dump.
#include "pc/terminal.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "pc/bios.h"
#include "pc/com_settings.h"
#include "pc/devices.h"
#include "pc/display.h"
#include "pc/keyboard.h"
#include "pc/machine.h"
#include "pc/memory.h"
#include "tests/test_machine.h"

namespace pc {
namespace {

// The test holds the master end and plays the terminal: it types there and reads what was drawn.
// The display opens the slave end by its path, as it would a real terminal.
class OnPty : public testing::Test {
 protected:
  void SetUp() override {
    // O_NOCTTY keeps the pty from becoming the test's controlling terminal, which would let its
    // signals and hangups reach the test.
    master = posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master, 0);
    ASSERT_EQ(grantpt(master), 0);
    // The slave cannot be opened until it is unlocked, so this has to come before the open below.
    ASSERT_EQ(unlockpt(master), 0);
    path = ptsname(master);
    fcntl(master, F_SETFL, fcntl(master, F_GETFL) | O_NONBLOCK);
    // Holding this open also keeps the pty alive once the display has closed its own descriptor.
    // With no slave open, reads from the master would fail on Linux.
    slave = open(path.c_str(), O_RDWR | O_NOCTTY);  // ours, to look at its settings
    ASSERT_GE(slave, 0);
    settings.display = path;
    testsupport::BootTestMachine(settings);
    DisplayBoot(settings, ParseComSettings(settings));
    ASSERT_TRUE(DisplayPresent());
  }
  void TearDown() override {
    // Goes before the closes so the terminal is still there to be restored. Some tests have
    // already shut the display down, so a second call has to be harmless.
    DisplayShutdown("");
    close(slave);
    close(master);
  }

  // What the terminal received until now: read up to a mark the test
  // writes after it, so no quiet moment is waited for (a busy machine may
  // hand a pty's bytes over late).
  std::string Received() {
    static const std::string kMark = "\x1b[received]";
    // Written to the slave, the mark queues behind everything the program has already sent there.
    // Reading also empties the pty, so tests call this just to discard earlier output.
    if (write(slave, kMark.data(), kMark.size()) != static_cast<ssize_t>(kMark.size())) return "";
    std::string out;
    // The mark may arrive split over several reads, so the end of all the text so far is compared,
    // not the latest piece. A nonzero compare means the mark is not there yet.
    while (out.size() < kMark.size() ||
           out.compare(out.size() - kMark.size(), kMark.size(), kMark)) {
      struct pollfd p = {master, POLLIN, 0};
      if (poll(&p, 1, 10'000) <= 0) {
        ADD_FAILURE() << "the mark never came back";
        return out;
      }
      char buffer[4096];
      ssize_t n = read(master, buffer, sizeof buffer);
      if (n <= 0) return out;
      out.append(buffer, static_cast<size_t>(n));
    }
    return out.substr(0, out.size() - kMark.size());
  }
  void Type(const std::string& bytes) {
    ASSERT_EQ(write(master, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }
  // The next key, once the terminal has something (no waiting for ever).
  uint16_t NextKey() {
    // At most 200 waits of 10 ms, about two seconds, and then 0 stands for no key. Each turn asks
    // the BIOS again, since poll only waits and reads nothing.
    for (int i = 0; i < 200 && !BiosKeyWaiting(); ++i) {
      struct pollfd p = {TerminalFd(), POLLIN, 0};
      poll(&p, 1, 10);
    }
    return BiosKeyWaiting() ? BiosReadKey() : 0;
  }
  struct termios SlaveModes() {
    struct termios t;
    tcgetattr(slave, &t);
    return t;
  }
  // True only with all five flags off. A false answer therefore shows just that some flag is on,
  // and the first test checks ICANON separately for that reason.
  static bool Raw(const struct termios& t) {
    return !(t.c_lflag & (ICANON | ECHO | ISIG)) && !(t.c_iflag & (IXON | ICRNL));
  }

  int master = -1, slave = -1;
  std::string path;
  Settings settings;
};

TEST_F(OnPty, RawOnTheAlternateScreenAndRestoredAtTheEnd) {
  EXPECT_TRUE(Raw(SlaveModes()));
  EXPECT_NE(Received().find("\x1b[?1049h"), std::string::npos);
  DisplayShutdown("");
  EXPECT_FALSE(Raw(SlaveModes()));
  EXPECT_TRUE(SlaveModes().c_lflag & ICANON);
  std::string end = Received();
  EXPECT_NE(end.find("\x1b[?1049l"), std::string::npos);
  EXPECT_NE(end.find("\x1b[?25h"), std::string::npos);
  EXPECT_FALSE(DisplayPresent());
}

TEST_F(OnPty, KeysArriveDecodedAndCtrlCIsAKey) {
  // Five keys in one write: ESC O P is F1, then x, Ctrl-C, Enter, and ESC [21~ is F10. A key word
  // has the scan code high and the character low, so x is 0x2D78 and Ctrl-C 0x2E03.
  Type("\x1bOPx\x03\r\x1b[21~");
  EXPECT_EQ(NextKey(), KeyF(1));
  EXPECT_EQ(NextKey(), 0x2D78);
  EXPECT_EQ(NextKey(), 0x2E03);
  EXPECT_EQ(NextKey(), kKeyEnter);
  EXPECT_EQ(NextKey(), KeyF(10));
}

TEST_F(OnPty, TypingAheadBeyondTheBufferLosesNothing) {
  std::string typed;
  // Sixty keys, far beyond the 15 that the classic BIOS keyboard buffer holds. The rest must wait
  // their turn and still come out in order.
  for (int i = 0; i < 60; ++i) typed += static_cast<char>('a' + i % 26);
  Type(typed);
  std::string got;
  for (size_t i = 0; i < typed.size(); ++i) got += static_cast<char>(NextKey() & 0xFF);
  EXPECT_EQ(got, typed);
}

TEST_F(OnPty, FlushDrawsWhatChangedAndShutdownDrawsTheRest) {
  Received();
  DisplayFlush();
  // A screen cell is two bytes, character then attribute, so offsets 0 and 1 are the first cell
  // and offset 2 the character of the second. In code page 437, 0xC9 is ╔ and 0xBB is ╗.
  Poke(kColourVideoSegment, 0, 0xC9);
  Poke(kColourVideoSegment, 1, 0x0E);
  DisplayFlush();
  Poke(kColourVideoSegment, 2, 0xBB);  // perhaps too soon after the last draw
  DisplayFlush();
  std::string dump = testing::TempDir() + "screen_dump.txt";
  DisplayShutdown(dump);
  std::string drawn = Received();
  EXPECT_NE(drawn.find("╔"), std::string::npos);
  EXPECT_NE(drawn.find("╗"), std::string::npos);
  std::ifstream file(dump);
  std::stringstream text;
  text << file.rdbuf();
  // Each box character takes three bytes in UTF-8, so the 8 are 3 + 3 and two newlines. Blanks at
  // the end of a row are left out of the dump, and an empty row is just its newline.
  EXPECT_EQ(text.str().substr(0, 8), "╔╗\n\n");
  std::remove(dump.c_str());
}

TEST_F(OnPty, BellReachesTheTerminal) {
  Received();
  BiosTeletype(0x07);
  EXPECT_NE(Received().find('\a'), std::string::npos);
}

TEST_F(OnPty, ShellGetsTheTerminalBackInItsOwnModeThenAFullRedraw) {
  Poke(kColourVideoSegment, 0, 'Q');
  DisplayFlush();
  // Discards the first drawing, so the Q found after the resume can only come from the redraw.
  Received();
  ASSERT_TRUE(DisplaySuspendTerminal());
  EXPECT_FALSE(Raw(SlaveModes()));
  EXPECT_NE(Received().find("\x1b[?1049l"), std::string::npos);
  EXPECT_EQ(fcntl(TerminalFd(), F_GETFL) & O_NONBLOCK, 0);  // the child reads it blocking
  DisplayResumeTerminal();
  EXPECT_TRUE(Raw(SlaveModes()));
  std::string redraw = Received();
  EXPECT_NE(redraw.find("\x1b[?1049h"), std::string::npos);
  EXPECT_NE(redraw.find("Q"), std::string::npos);  // everything drawn again
}

// A program killed or crashing still gives the terminal back.
TEST_F(OnPty, SignalsThatEndTheProgramRestoreTheTerminalFirst) {
  // The parent's display must also be off so that the terminal is in its ordinary mode at the
  // fork. The child saves the mode it finds and has to bring that one back.
  DisplayShutdown("");  // the child opens it for itself
  for (int signal : {SIGTERM, SIGHUP, SIGSEGV, SIGABRT}) {
    // Takes away the output of the previous round, so the sequence found below was sent by this
    // child.
    Received();
    pid_t child = fork();
    if (child == 0) {
      DisplayBoot(settings, ParseComSettings(settings));
      raise(signal);
      // Reached only if the signal did not end the child, and the WIFSIGNALED check then fails.
      // _exit leaves without running the test program's own exit handlers.
      _exit(0);
    }
    int status = 0;
    waitpid(child, &status, 0);
    // The child must die of the very signal it was sent, so restoring the terminal may not turn
    // the death into an ordinary exit.
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal) << signal;
    EXPECT_FALSE(Raw(SlaveModes())) << signal;
    EXPECT_NE(Received().find("\x1b[?1049l"), std::string::npos) << signal;
  }
}

TEST(TerminalChoice, DisplaySettingPicksTheTerminal) {
  Settings none;
  none.display = "none";
  EXPECT_EQ(TerminalPathFor(none, ParseComSettings(none)), "");
  Settings path;
  path.display = "/dev/pts/77";
  EXPECT_EQ(TerminalPathFor(path, ParseComSettings(path)), "/dev/pts/77");
  Settings tty;
  tty.display = "tty";
  // A caller's line that has claimed the terminal wins over the "tty" setting, which then gives no
  // path. The claim outlives these settings, so it is withdrawn again below.
  SetTerminalClaimedByLine(true);
  EXPECT_EQ(TerminalPathFor(tty, ParseComSettings(tty)), "");
  SetTerminalClaimedByLine(false);
  EXPECT_EQ(TerminalPathFor(tty, ParseComSettings(tty)), "/dev/tty");
  tty.com[0] = "stdio";
  // With COM1 on stdio the answer depends on how the tests were started: if standard input or
  // output is a terminal, the caller's line is using it and the sysop gets none.
  EXPECT_EQ(TerminalPathFor(tty, ParseComSettings(tty)),
            (isatty(0) || isatty(1)) ? "" : "/dev/tty");
}

TEST(TerminalChoice, NoTerminalNoShell) {
  Settings settings;
  settings.display = "none";
  testsupport::BootTestMachine(settings);
  DisplayBoot(settings, ParseComSettings(settings));
  EXPECT_FALSE(DisplayPresent());
  // The refusal tells the caller that there is no terminal to lend to a shell.
  EXPECT_FALSE(DisplaySuspendTerminal());
  DisplayResumeTerminal();  // harmless
}

}  // namespace
}  // namespace pc
