// The keyboard decoder (terminal bytes to keystrokes) and PC_KEYS scripts.
#include "pc/keyboard.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace pc {
namespace {

using Keys = std::vector<uint16_t>;
// The decoder's times are in nanoseconds; the tests pass them in by hand, so nothing sleeps.
constexpr uint64_t kMs = 1'000'000;

struct DecodeCase {
  const char* name;
  // Built from a C string literal, so a case cannot hold a NUL byte: the string would end there.
  std::string bytes;
  Keys keys;
};

// A key is a scan code in the high byte and a character in the low one: 'a' is 0x1E61. Keys
// without a character have a low byte of zero (F10 is 0x4400), and CP437 characters without a key
// of their own have a scan code of zero. Some literals are split because a hex escape takes in
// every hex digit after it: "\x1b" followed directly by 1 would be read as a single escape.
const DecodeCase kDecodeCases[] = {
    {"letters", "aZ", {0x1E61, 0x2C5A}},
    {"digits and punctuation", "1!~ ", {0x0231, 0x0221, 0x297E, 0x3920}},
    {"enter as CR", "\r", {kKeyEnter}},
    {"enter as LF", "\n", {kKeyEnter}},
    {"CR LF is one enter", "\r\n", {kKeyEnter}},
    {"two CRs are two", "\r\r", {kKeyEnter, kKeyEnter}},
    {"LF CR LF", "\n\r\n", {kKeyEnter, kKeyEnter}},
    {"backspace as BS and DEL", "\b\x7f", {kKeyBackspace, kKeyBackspace}},
    {"tab", "\t", {kKeyTab}},
    {"ctrl-C is a key", "\x03", {0x2E03}},
    {"ctrl-K and ctrl-X", "\x0b\x18", {0x250B, 0x2D18}},
    {"F1-F4 as ESC O", "\x1bOP\x1bOQ\x1bOR\x1bOS", {KeyF(1), KeyF(2), KeyF(3), KeyF(4)}},
    {"F1-F5 as VT",
     "\x1b[11~\x1b[12~\x1b[13~\x1b[14~\x1b[15~",
     {KeyF(1), KeyF(2), KeyF(3), KeyF(4), KeyF(5)}},
    {"F6-F10 as VT",
     "\x1b[17~\x1b[18~\x1b[19~\x1b[20~\x1b[21~",
     {KeyF(6), KeyF(7), KeyF(8), KeyF(9), KeyF(10)}},
    {"F1-F5 of the Linux console", "\x1b[[A\x1b[[E", {KeyF(1), KeyF(5)}},
    {"F10 scan code", "\x1b[21~", {0x4400}},
    {"cursor keys", "\x1b[A\x1b[B\x1b[C\x1b[D", {kKeyUp, kKeyDown, kKeyRight, kKeyLeft}},
    {"cursor keys in application mode", "\x1bOA\x1bOD", {kKeyUp, kKeyLeft}},
    {"modifiers ignored", "\x1b[1;5A\x1b[15;2~", {kKeyUp, KeyF(5)}},
    {"editing keys",
     "\x1b[H\x1b[F\x1b[2~\x1b[3~\x1b[5~\x1b[6~",
     {kKeyHome, kKeyEnd, kKeyInsert, kKeyDelete, kKeyPageUp, kKeyPageDown}},
    {"alt-letters either case", "\x1bx\x1bN", {0x2D00, 0x3100}},
    {"alt-digit",
     "\x1b"
     "1",
     {0x7800}},
    {"unknown sequences dropped whole", "\x1b[99~\x1b[?1;2ca", {0x1E61}},
    {"ESC ESC then a sequence", "\x1b\x1b[A", {kKeyEsc, kKeyUp}},
    {"ESC before a control", "\x1b\r", {kKeyEsc, kKeyEnter}},
    {"sequence between letters", "x\x1b[Ay", {0x2D78, kKeyUp, 0x1579}},
    {"UTF-8 to CP437", "\xc3\xa9\xe2\x95\x94", {0x0082, 0x00C9}},
    {"no CP437 glyph gives no key",
     "\xe2\x82\xac"
     "a",
     {0x1E61}},
    {"malformed UTF-8 gives no key",
     "\xff\xc3"
     "a",
     {0x1E61}},
};

class Decode : public testing::TestWithParam<DecodeCase> {};

TEST_P(Decode, InOneRead) {
  KeyDecoder decoder;
  EXPECT_EQ(DecodeKeys(decoder, GetParam().bytes, 0), GetParam().keys);
  // Holds after a lone CR too, so what lets the decoder swallow a following LF is kept outside
  // pending.
  EXPECT_TRUE(decoder.pending.empty());
}

TEST_P(Decode, SplitAcrossTwoReadsAnywhere) {
  const std::string& bytes = GetParam().bytes;
  for (size_t split = 1; split < bytes.size(); ++split) {
    KeyDecoder decoder;
    Keys keys = DecodeKeys(decoder, bytes.substr(0, split), 0);
    // 10 ms is within the escape timeout, so the halves must still join: ESC alone gives no key,
    // and "[A" then completes the cursor-up key. One-byte cases have no split and skip the loop.
    Keys rest = DecodeKeys(decoder, bytes.substr(split), 10 * kMs);
    keys.insert(keys.end(), rest.begin(), rest.end());
    EXPECT_EQ(keys, GetParam().keys) << "split at " << split;
  }
}

// Case names become test names, which must be unique and cannot hold spaces or hyphens. Two names
// that differ only in punctuation would therefore collide: "ctrl-C is a key" turns into
// ctrl_C_is_a_key.
INSTANTIATE_TEST_SUITE_P(Keys, Decode, testing::ValuesIn(kDecodeCases), [](const auto& test) {
  std::string name;
  for (char c : std::string(test.param.name))
    name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
  return name;
});

TEST(DecodeKeys, LoneEscIsTheEscKeyOnceTheTerminalIsQuiet) {
  KeyDecoder decoder;
  EXPECT_TRUE(DecodeKeys(decoder, "\x1b", 100 * kMs).empty());
  EXPECT_EQ(DecoderDeadline(decoder), 100 * kMs + kEscapeTimeoutNanos);
  // 40 ms after the ESC is too early, since a sequence could still follow; at 50 ms the timeout
  // has passed. The deadline then returns to 0, meaning nothing is awaited.
  EXPECT_TRUE(FlushDecoder(decoder, 140 * kMs).empty());
  EXPECT_EQ(FlushDecoder(decoder, 150 * kMs), Keys{kKeyEsc});
  EXPECT_EQ(DecoderDeadline(decoder), 0u);
}

TEST(DecodeKeys, BytesLongAfterAnEscOrCrAreKeysOfTheirOwn) {
  struct Case {
    std::string first, later;
    Keys keys;
  } cases[] = {
      {"\x1b", "[A", {kKeyEsc, 0x1A5B, 0x1E41}},
      {"\x1b", "x", {kKeyEsc, 0x2D78}},
      {"\r", "\n", {kKeyEnter, kKeyEnter}},
  };
  for (const Case& c : cases) {
    KeyDecoder decoder;
    Keys keys = DecodeKeys(decoder, c.first, 0);
    // 60 ms is past the timeout, and DecodeKeys settles the old byte itself, with no flush in
    // between. So "[A" comes out as two typed characters instead of cursor up, and 'x' is not
    // Alt-X.
    Keys later = DecodeKeys(decoder, c.later, 60 * kMs);
    keys.insert(keys.end(), later.begin(), later.end());
    EXPECT_EQ(keys, c.keys) << c.later;
  }
}

TEST(DecodeKeys, CutOffSequencesResolveOnTimeout) {
  struct Case {
    std::string bytes;
    Keys keys;
  } cases[] = {
      {"\x1b[", {kKeyEsc, 0x1A5B}},
      {"\x1b[1;", {kKeyEsc, 0x1A5B, 0x0231, 0x273B}},
      {"\xe2\x95", {}},  // half a character: dropped
  };
  for (const Case& c : cases) {
    KeyDecoder decoder;
    EXPECT_TRUE(DecodeKeys(decoder, c.bytes, 0).empty());
    // The timeout counts as passed at exactly this time. An unfinished escape sequence is given
    // out byte by byte as typed keys, so "\x1b[1;" becomes Esc, '[', '1' and ';'.
    EXPECT_EQ(FlushDecoder(decoder, kEscapeTimeoutNanos), c.keys);
    EXPECT_TRUE(decoder.pending.empty());
  }
}

TEST(DecodeKeys, EndlessSequenceIsDroppedNotHoarded) {
  KeyDecoder decoder;
  std::string noise = "\x1b[" + std::string(100, '1') + "A";
  // The overlong sequence is swallowed up to its final 'A', which must not appear as a key;
  // decoding resumes at 'b'.
  EXPECT_EQ(DecodeKeys(decoder, noise + "b", 0), Keys{0x3062});
  EXPECT_TRUE(decoder.pending.empty());
}

// Shift changes only the character, and Alt clears it: 'N' is 0x314E and Alt-N 0x3100. Control
// codes take their letter's scan code, so 0x01 is 0x1E01, but 0x08, 0x0D and 0x1B give Backspace,
// Enter and Esc.
TEST(KeystrokeFor, PcScanCodes) {
  struct Case {
    uint8_t character;
    uint16_t key;
  } cases[] = {
      {'a', 0x1E61},  {'X', 0x2D58},   {'N', 0x314E},     {'0', 0x0B30},
      {'@', 0x0340},  {'{', 0x1A7B},   {'|', 0x2B7C},     {'?', 0x353F},
      {'"', 0x2822},  {0x1B, kKeyEsc}, {0x0D, kKeyEnter}, {0x08, kKeyBackspace},
      {0x01, 0x1E01}, {0x1A, 0x2C1A},  {0x82, 0x0082},    {0xC9, 0x00C9},
  };
  for (const Case& c : cases) EXPECT_EQ(KeystrokeFor(c.character), c.key) << int(c.character);
  EXPECT_EQ(AltKeystrokeFor('x'), 0x2D00);
  EXPECT_EQ(AltKeystrokeFor('N'), 0x3100);
}

struct ScriptCase {
  std::string script;
  Keys keys;
};

// Names in braces match in either case, and a group that names no key is typed character by
// character. {WAIT} puts a 0 in the list, which is no keystroke. Unlike the decoder, which drops
// them, the script turns a character without a CP437 glyph into '?' and takes a byte that is not
// UTF-8 as CP437.
TEST(ParseKeyScript, NamesTextAndBraces) {
  const ScriptCase cases[] = {
      {"ab", {0x1E61, 0x3062}},
      {"{ENTER}{ESC}{BS}{TAB}", {kKeyEnter, kKeyEsc, kKeyBackspace, kKeyTab}},
      {"{enter}{Esc}", {kKeyEnter, kKeyEsc}},
      {"{F1}{F5}{F10}{F12}", {0x3B00, 0x3F00, 0x4400, 0x8600}},
      {"{ALT-X}{alt-n}", {0x2D00, 0x3100}},
      {"{CTRL-C}{ctrl-k}", {0x2E03, 0x250B}},
      {"{UP}{DOWN}{LEFT}{RIGHT}", {kKeyUp, kKeyDown, kKeyLeft, kKeyRight}},
      {"{HOME}{END}{PGUP}{PGDN}{INS}{DEL}",
       {kKeyHome, kKeyEnd, kKeyPageUp, kKeyPageDown, kKeyInsert, kKeyDelete}},
      {"a{WAIT}b", {0x1E61, 0, 0x3062}},
      {"{{}", {0x1A7B, 0x1B7D}},
      {"{F0}", {0x1A7B, 0x2146, 0x0B30, 0x1B7D}},  // no such key: typed as it is
      {"{", {0x1A7B}},
      {"{ALT-}x", {0x1A7B, 0x1E41, 0x264C, 0x1454, 0x0C2D, 0x1B7D, 0x2D78}},
      {"a\nb\r\nc", {0x1E61, kKeyEnter, 0x3062, kKeyEnter, 0x2E63}},
      {"\xc3\xa9\x82", {0x0082, 0x0082}},  // UTF-8, and a CP437 byte that is not UTF-8
      {"\xe2\x82\xac", {0x353F}},          // no CP437 glyph: '?'
  };
  for (const ScriptCase& c : cases) EXPECT_EQ(ParseKeyScript(c.script), c.keys) << c.script;
}

}  // namespace
}  // namespace pc
