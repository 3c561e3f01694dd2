// The editor's keyboard fields, the tone and the timed pause.
#include "editor/field_input.h"

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <atomic>
#include <cmath>
#include <thread>

#include "editor/editor_state.h"
#include "editor/screen_text.h"
#include "editor_test_support.h"
#include "pc/bios.h"
#include "pc/clock.h"
#include "pc/idle.h"
#include "pc/keyboard.h"
#include "pc/machine.h"
#include "pc/ports.h"
#include "pc/terminal.h"
#include "store/product_rules.h"

using namespace editor;

namespace {

class FieldInput : public EditorTest {};

constexpr uint8_t kFinished = 0x0E;  // yellow on black

struct CommandKeyCase {
  const char* keys;
  const char* set;
  char expected;
};

TEST_F(FieldInput, CommandKeyIsUpperCasedAndOneOfTheSet) {
  const CommandKeyCase cases[] = {
      {"o", "OEQ\x1b", 'O'},
      {"{ESC}", "OEQ\x1b", kEscKey},
      {"Xx1 {F1}{UP}{ENTER}e", "OEQ\x1b", 'E'},
      {"{ESC}p", "PNEAQFDS", 'P'},
  };
  for (const CommandKeyCase& c : cases) {
    Boot(c.keys);
    EXPECT_EQ(GetCommandKey(8, 17, c.set), c.expected) << c.keys;
    EXPECT_EQ(EditorCharacterAt(8, 17), static_cast<uint8_t>(c.expected)) << c.keys;
    EXPECT_EQ(EditorAttributeAt(8, 17), kFinished) << c.keys;
  }
}

TEST_F(FieldInput, YesNoTakesOnlyYAndN) {
  struct {
    const char* keys;
    bool yes;
    const char* shown;
  } cases[] = {{"xy", true, "Yes"}, {"{ENTER}{F2}N", false, "No "}, {"Y", true, "Yes"}};
  for (const auto& c : cases) {
    Boot(c.keys);
    EXPECT_EQ(AskYesNo(6, 52), c.yes) << c.keys;
    EXPECT_EQ(Cells(6, 52, 54), c.shown) << c.keys;
    EXPECT_EQ(EditorAttributeAt(6, 52), kFinished);
  }
}

struct FieldCase {
  int maximum;
  const char* initial;
  const char* keys;
  const char* expected;
};

TEST_F(FieldInput, TextFieldRules) {
  const FieldCase cases[] = {
      // Enter on an empty field does nothing; a full field ignores keys.
      {6, "", "{ENTER}abcdefgh{ENTER}", "abcdef"},
      // Backspace frees a place again.
      {6, "", "abcdef{BS}x{ENTER}", "abcdex"},
      // A trailing blank of the initial text is neither shown nor returned.
      {6, "AB  ", "{ENTER}", "AB"},
      {6, " A B  ", "{BS}C{ENTER}", " A C"},
      // Backspace on an empty field is ignored.
      {3, "", "{BS}{BS}ab{BS}{BS}{BS}c{ENTER}", "c"},
      // Keys without a character and control characters type nothing.
      {8, "", "a{F1}{LEFT}{TAB}{ESC}{CTRL-A}b{ENTER}", "ab"},
      // Characters beyond "~" are not taken either.
      {8, "", "a\xC3\xA9z{ENTER}", "az"},
  };
  for (const FieldCase& c : cases) {
    Boot(c.keys);
    EXPECT_EQ(InputField(12, 71, c.maximum, c.initial), c.expected) << c.keys;
    // The finished field: the text, then blanks to its end, yellow on black.
    EXPECT_EQ(Cells(12, 71, 70 + c.maximum), Padded(c.expected, static_cast<size_t>(c.maximum)))
        << c.keys;
    EXPECT_EQ(EditorAttributeAt(12, 70 + c.maximum), kFinished) << c.keys;
  }
}

// Counts the short tones: a tone is a pause with the speaker on.
int Tones() {
  int tones = 0;
  for (const PauseSeen& pause : PausesSeen()) tones += pause.speakerOn ? 1 : 0;
  return tones;
}

TEST_F(FieldInput, FullDescriptionLineSoundsToneOrOverflows) {
  const std::string full(72, 'a');
  struct {
    int mode;
    bool overflows;
  } cases[] = {{0, false}, {1, true}, {3, true}, {6, true}, {7, false}};
  for (const auto& c : cases) {
    Boot("x{ENTER}");
    std::string line = full;
    DescriptionLineEnd end = InputDescriptionLine(18, 5, 72, line, c.mode);
    ASSERT_NE(end, DescriptionLineEnd::StepBack);
    if (c.overflows) {
      EXPECT_EQ(line, full + "x") << c.mode;
      EXPECT_EQ(end, DescriptionLineEnd::Overflow);
      EXPECT_EQ(EditorCharacterAt(18, 5 + 72), ' ') << "the extra key is not shown";
      EXPECT_EQ(Tones(), 0);
    } else {
      EXPECT_EQ(line, full) << c.mode;
      EXPECT_EQ(end, DescriptionLineEnd::Entered);
      EXPECT_EQ(Tones(), 1) << c.mode;
    }
  }
}

TEST_F(FieldInput, ToneForEveryKeyButEnterAndBackspaceOnAFullLine) {
  Boot("abcdef{F3}xy{BS}z{ENTER}");
  std::string line;
  EXPECT_EQ(InputDescriptionLine(6, 57, 6, line), DescriptionLineEnd::Entered);
  EXPECT_EQ(line, "abcdez");
  EXPECT_EQ(Tones(), 2);  // x and y; the function key is no key at all
  for (const PauseSeen& pause : PausesSeen()) {
    EXPECT_TRUE(pause.speakerOn);
    EXPECT_NEAR(pause.seconds, 0.2, 1.0 / 64);
  }
  EXPECT_EQ(pc::inp(0x61) & 3, 0) << "the speaker is off after the tone";
}

TEST_F(FieldInput, BackspaceOnAnEmptyLineStepsBackFromLineTwoOn) {
  struct {
    int mode;
    const char* keys;
    bool back;
  } cases[] = {
      {0, "{BS}{ENTER}", false}, {1, "{BS}{ENTER}", false},   {2, "{BS}", true},
      {7, "{BS}", true},         {3, "ab{BS}{BS}{BS}", true},
  };
  for (const auto& c : cases) {
    Boot(c.keys);
    EditorColor(7, 0);
    EditorPrintAt(18, 1, std::string(80, '#'));
    std::string line;
    DescriptionLineEnd end = InputDescriptionLine(18, 5, 72, line, c.mode);
    if (c.back) {
      EXPECT_EQ(end, DescriptionLineEnd::StepBack) << c.mode << c.keys;
      EXPECT_EQ(Cells(18, 5, 76), std::string(72, ' '));
      EXPECT_EQ(EditorCursorRow(), 19) << "the output line is ended";
    } else {
      EXPECT_EQ(end, DescriptionLineEnd::Entered) << c.mode;
      EXPECT_EQ(line, "") << c.mode;
    }
  }
}

struct PriceCase {
  float highest;
  float initial;
  const char* keys;
  float expected;
  const char* shown;
};

TEST_F(FieldInput, PriceFieldLimitsAndPicture) {
  const PriceCase cases[] = {
      {30001, 0, "1234.5{ENTER}", 1234.5f, " 1,234.50"},
      {30001, 0, ".5{ENTER}", 0.5f, "      .50"},
      {30001, 0, "{ENTER}.{ENTER}", 0, "      .00"},
      {30001, 0, "5.{ENTER}", 5, "     5.00"},
      // A second point is ignored.
      {30001, 0, "1.2.3{ENTER}", 1.23f, "     1.23"},
      // Over the highest value: the field starts again, the text is lost.
      {30001, 0, "30002{ENTER}30001{ENTER}", 30001, "30,001.00"},
      {30001, 12.5f, "{BS}{BS}{BS}{BS}30002{ENTER}{ENTER}", 12.5f, "    12.50"},
      // At most digits + 3 characters are typed.
      {30001, 0, "1234567890{BS}{BS}{BS}{BS}{ENTER}", 1234, " 1,234.00"},
      // Letters and keys without a character type nothing.
      {30001, 0, "1a-{F5}{TAB}2{ENTER}", 12, "    12.00"},
      // The initial value is the starting text.
      {30001, 7.25f, "{BS}{BS}{BS}{BS}9{ENTER}", 9, "     9.00"},
      // The picture rounds the value as it is kept, in single precision.
      {30001, 0, "2.675{ENTER}", 2.675f, "     2.67"},
      {30001, 0, "1234.565{ENTER}", 1234.565f, " 1,234.56"},
      {300001, 0, "300001{ENTER}", 300001, "300,001.00"},
      {300001, 0, "300002{ENTER}300000.5{ENTER}", 300000.5f, "300,000.50"},
  };
  for (const PriceCase& c : cases) {
    Boot(c.keys);
    EditorColor(7, 0);
    EditorPrintAt(13, 1, std::string(80, '#'));
    EXPECT_FLOAT_EQ(InputPrice(13, 23, 0, c.highest, 5, c.initial), c.expected) << c.keys;
    // The field and the picture; the cells up to digits + 6 were blanked.
    std::string shown = c.shown;
    const int width = static_cast<int>(shown.size());
    EXPECT_EQ(Cells(13, 23, 22 + width), shown) << c.keys;
    EXPECT_EQ(Cells(13, 23 + width, 33), std::string(11 - shown.size(), ' ')) << c.keys;
    EXPECT_EQ(EditorCharacterAt(13, 34), '#');
    EXPECT_EQ(EditorAttributeAt(13, 23), kFinished);
  }
}

TEST_F(FieldInput, PricePicture) {
  struct {
    double value;
    int digits;
    const char* text;
  } cases[] = {
      {1234.5, 5, " 1,234.50"},
      {12345.67, 5, "12,345.67"},
      {0.5, 5, "      .50"},
      {0, 5, "      .00"},
      {999.999, 5, " 1,000.00"},
      {1.004, 5, "     1.00"},
      {0.125, 5, "      .13"},
      {300001, 5, "300,001.00"},
      {1234567, 5, "1,234,567.00"},
      {-12.5, 5, "   -12.50"},
      {7, 1, "7.00"},
      {123456, 6, " 123,456.00"},
  };
  for (const auto& c : cases) EXPECT_EQ(PriceText(c.value, c.digits), c.text) << c.value;
}

TEST_F(FieldInput, MessageWaitTimes) {
  struct {
    int n;
    double seconds;
  } cases[] = {{-3, 1.5}, {0, 1.5}, {1, 1.5}, {2, 2.5}, {3, 3.5}, {4, 4.5}, {10, 10.5}};
  for (const auto& c : cases) {
    Boot();
    MessageWait(c.n);
    ASSERT_EQ(PausesSeen().size(), 1u);
    EXPECT_GE(PausesSeen()[0].seconds, c.seconds) << c.n;
    EXPECT_LT(PausesSeen()[0].seconds, c.seconds + 1.0 / 64) << c.n;
    EXPECT_FALSE(PausesSeen()[0].speakerOn);
  }
}

TEST_F(FieldInput, MessageWaitRunsAcrossMidnightAndLeavesKeysWaiting) {
  pc::SetManualClock(86400 - 0.5);
  pc::BiosPushKey(pc::KeystrokeFor('q'));
  MessageWait(2);
  ASSERT_EQ(PausesSeen().size(), 1u);
  EXPECT_GE(PausesSeen()[0].seconds, 2.5);
  EXPECT_LT(PausesSeen()[0].seconds, 2.5 + 1.0 / 64);
  ASSERT_TRUE(pc::BiosKeyWaiting());
  EXPECT_EQ(pc::BiosReadKey() & 0xFF, 'q');
}

// The editor's waits as the sysop has them: at a field, in a menu and at a
// prompt it blocks once, until a key comes (typed on its terminal, a pty
// here, once it waits); a pause blocks once, to its end. The manual clock
// has steps enough for an hour and stands still: nothing of the editor's
// own comes due while it waits for a key.
class EditorWaits : public StoreFolderTest {
 protected:
  void Boot(const std::string& keys = "") override {
    StoreFolderTest::Boot(keys);
    ResetState();
  }
};

std::atomic<bool> waiting;
void NoteWaiting() {
  waiting = true;
}

TEST_F(EditorWaits, AtAFieldInAMenuAndAtAPromptTheEditorBlocksUntilAKey) {
  struct Case {
    const char* name;
    const char* keys;
    std::string (*wait)();
    std::string answer;
  } cases[] = {
      {"a field", "AB\r", [] { return InputField(12, 71, 8, ""); }, "AB"},
      {"a menu", "e", [] { return std::string(1, GetCommandKey(8, 17, "OEQ")); }, "E"},
      {"a prompt", "y", [] { return std::string(AskYesNo(6, 52) ? "yes" : "no"); }, "yes"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Boot();
    const int master = posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master, 0);
    ASSERT_EQ(grantpt(master), 0);
    ASSERT_EQ(unlockpt(master), 0);
    ASSERT_TRUE(pc::TerminalOpen(ptsname(master)));
    int steps[2];
    ASSERT_EQ(pipe(steps), 0);
    ASSERT_EQ(write(steps[1], "3600\n", 5), 5);
    pc::ClockBoot("12:00:00@fd:" + std::to_string(steps[0]), "");
    waiting = false;
    testsupport::machineProbe.onWaitEntry = NoteWaiting;
    std::thread sysop([&] {
      while (!waiting) std::this_thread::yield();
      EXPECT_EQ(write(master, c.keys, strlen(c.keys)), static_cast<ssize_t>(strlen(c.keys)));
    });
    const int blocksBefore = testsupport::machineProbe.idleBlocks;
    const uint64_t clockBefore = pc::ClockNanos();
    EXPECT_EQ(c.wait(), c.answer);
    sysop.join();
    testsupport::machineProbe.onWaitEntry = nullptr;
    EXPECT_EQ(testsupport::machineProbe.idleBlocks - blocksBefore, 1);
    EXPECT_EQ(pc::ClockNanos(), clockBefore) << "no tick woke it";
    pc::TerminalClose();
    close(master);
    close(steps[0]);
    close(steps[1]);
  }
  Boot();
}

TEST_F(EditorWaits, APauseBlocksOnceToItsEnd) {
  Boot();
  const double start = pc::ClockSeconds();
  const int blocksBefore = testsupport::machineProbe.idleBlocks;
  MessageWait(2);
  EXPECT_EQ(testsupport::machineProbe.idleBlocks - blocksBefore, 1);
  EXPECT_NEAR(pc::ClockSeconds() - start, 2.5, 1e-5);
}

}  // namespace
