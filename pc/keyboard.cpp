// The keyboard decoder (terminal bytes to BIOS keystrokes) and PC_KEYS
// scripts.
#include "pc/keyboard.h"

#include <cctype>
#include <cstring>

#include "pc/display.h"

namespace pc {

namespace {

// Scan codes of the keys that type ASCII 20h-7Eh on a US PC keyboard.
constexpr uint8_t kPrintableScan[95] = {
    0x39, 0x02, 0x28, 0x04, 0x05, 0x06, 0x08, 0x28, 0x0A, 0x0B, 0x09, 0x0D, 0x33, 0x0C, 0x34,
    0x35,                                                                    // space to /
    0x0B, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0A,              // 0-9
    0x27, 0x27, 0x33, 0x0D, 0x34, 0x35, 0x03,                                // : to @
    0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17, 0x24, 0x25, 0x26,  // A-L
    0x32, 0x31, 0x18, 0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D,  // M-X
    0x15, 0x2C,                                                              // Y Z
    0x1A, 0x2B, 0x1B, 0x07, 0x0C, 0x29,                                      // [ to `
    0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17, 0x24, 0x25, 0x26,  // a-l
    0x32, 0x31, 0x18, 0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D,  // m-x
    0x15, 0x2C,                                                              // y z
    0x1A, 0x2B, 0x1B, 0x29,                                                  // { | } ~
};

// What one complete piece of input means.
struct Piece {
  enum Kind { Incomplete, Complete } kind;
  size_t length = 0;  // bytes used
  uint16_t key = 0;   // 0: no key (dropped)
};

Piece Need() {
  return {Piece::Incomplete};
}
Piece Give(size_t length, uint16_t key) {
  return {Piece::Complete, length, key};
}

// ESC [ <number> ~ : the VT editing and function keys.
uint16_t TildeKey(int number) {
  switch (number) {
    case 1:
    case 7:
      return kKeyHome;
    case 2:
      return kKeyInsert;
    case 3:
      return kKeyDelete;
    case 4:
    case 8:
      return kKeyEnd;
    case 5:
      return kKeyPageUp;
    case 6:
      return kKeyPageDown;
    case 11:
    case 12:
    case 13:
    case 14:
    case 15:
      return KeyF(number - 10);
    case 17:
    case 18:
    case 19:
    case 20:
    case 21:
      return KeyF(number - 11);
    case 23:
    case 24:
      return KeyF(number - 12);
    default:
      return 0;
  }
}

// The final letter of ESC [ ... or ESC O ...
uint16_t FinalKey(char final) {
  switch (final) {
    case 'A':
      return kKeyUp;
    case 'B':
      return kKeyDown;
    case 'C':
      return kKeyRight;
    case 'D':
      return kKeyLeft;
    case 'H':
      return kKeyHome;
    case 'F':
      return kKeyEnd;
    case 'P':
    case 'Q':
    case 'R':
    case 'S':
      return KeyF(final - 'P' + 1);
    case 'Z':
      return kKeyShiftTab;
    default:
      return 0;
  }
}

// Longest escape sequence kept waiting for its end; longer ones are noise.
constexpr size_t kMaxSequence = 32;

// ESC [ [ A..E: the Linux console's F1 to F5.
Piece MatchLinuxConsoleKey(const std::string& p) {
  if (p.size() < 4) return Need();
  return Give(4, p[3] >= 'A' && p[3] <= 'E' ? KeyF(p[3] - 'A' + 1) : 0);
}

// The first parameter of a control sequence as its bytes come: the digits
// before the first ";", held at 9999. Only the first one names a key.
struct FirstParameter {
  int value = 0;
  bool ended = false;
};

void TakeParameterByte(FirstParameter& first, unsigned char b) {
  if (b >= '0' && b <= '9' && !first.ended) first.value = first.value * 10 + (b - '0');
  if (b == ';') first.ended = true;
  if (first.value > 9999) first.value = 9999;
}

// ESC [, parameter bytes (30h-3Fh), intermediate bytes (20h-2Fh), a final
// byte (40h-7Eh).
Piece MatchControlSequence(KeyDecoder& decoder, const std::string& p) {
  if (p.size() < 3) return Need();
  if (p[2] == '[') return MatchLinuxConsoleKey(p);
  FirstParameter first;
  for (size_t i = 2; i < p.size(); ++i) {
    auto b = static_cast<unsigned char>(p[i]);
    if (b >= 0x40 && b <= 0x7E)
      return Give(i + 1, b == '~' ? TildeKey(first.value) : FinalKey(static_cast<char>(b)));
    if (b < 0x20 || b > 0x3F)
      return Give(i, 0);  // broken off: drop what came, decode the rest afresh
    if (b >= 0x30) TakeParameterByte(first, b);
    if (i + 1 >= kMaxSequence) {
      decoder.discarding = true;
      return Give(i + 1, 0);
    }
  }
  return Need();
}

// ESC O and one letter: cursor and F1-F4 keys in application mode, and the
// keypad's Enter.
Piece MatchSingleShift(const std::string& p) {
  if (p.size() < 3) return Need();
  return Give(3, p[2] == 'M' ? kKeyEnter : FinalKey(p[2]));
}

Piece MatchEscape(KeyDecoder& decoder, const std::string& p) {
  if (p.size() < 2) return Need();
  auto second = static_cast<unsigned char>(p[1]);
  if (second == '[') return MatchControlSequence(decoder, p);
  if (second == 'O') return MatchSingleShift(p);
  // Alt and a letter or digit.
  if (std::isalpha(second)) return Give(2, AltKeystrokeFor(static_cast<char>(second)));
  if (second >= '1' && second <= '9')
    return Give(2, static_cast<uint16_t>((0x78 + second - '1') << 8));
  if (second == '0') return Give(2, 0x8100);
  return Give(1, kKeyEsc);  // ESC then something else: both are keys
}

Piece Match(KeyDecoder& decoder, const std::string& p) {
  auto b = static_cast<unsigned char>(p[0]);
  if (decoder.discarding) {  // the rest of an overlong sequence, up to its final byte
    if (b >= 0x20 && b <= 0x3F) return Give(1, 0);
    decoder.discarding = false;
    if (b >= 0x40 && b <= 0x7E) return Give(1, 0);
  }
  if (b == 0x1B) return MatchEscape(decoder, p);
  if (b == '\r') return Give(1, kKeyEnter);
  if (b == '\n') return Give(1, decoder.afterCr ? 0 : kKeyEnter);
  if (b == 0x08 || b == 0x7F) return Give(1, kKeyBackspace);
  if (b < 0x80) return Give(1, KeystrokeFor(b));
  char32_t cp;
  int length = DecodeUtf8(p, 0, cp);
  if (length == 0) return Need();
  if (length < 0) return Give(1, 0);
  int c = Cp437FromCodePoint(cp);
  return Give(static_cast<size_t>(length), c < 0 ? 0 : KeystrokeFor(static_cast<uint8_t>(c)));
}

// Decodes as much of the pending bytes as is complete. `timedOut`: the
// terminal has been quiet, so a sequence still open is not going to finish:
// a lone ESC is the Esc key, a cut-off character is dropped.
void Resolve(KeyDecoder& decoder, std::vector<uint16_t>& keys, bool timedOut, uint64_t now) {
  while (!decoder.pending.empty()) {
    Piece piece = Match(decoder, decoder.pending);
    if (piece.kind == Piece::Incomplete) {
      if (!timedOut) return;
      piece = Give(1, decoder.pending[0] == 0x1B ? kKeyEsc : 0);
    }
    decoder.afterCr = decoder.pending[0] == '\r';
    if (piece.key != 0) keys.push_back(piece.key);
    decoder.pending.erase(0, piece.length);
    decoder.pendingSince = now;
  }
}

}  // namespace

uint8_t ScanCodeFor(uint8_t c) {
  if (c >= 0x20 && c <= 0x7E) return kPrintableScan[c - 0x20];
  switch (c) {
    case 0x00:
      return 0x03;  // Ctrl-2
    case 0x08:
    case 0x7F:
      return 0x0E;  // Backspace, Ctrl-Backspace
    case 0x09:
      return 0x0F;
    case 0x0A:
    case 0x0D:
      return 0x1C;  // Ctrl-Enter, Enter
    case 0x1B:
      return 0x01;
    case 0x1C:
      return 0x2B;  // Ctrl-backslash
    case 0x1D:
      return 0x1B;  // Ctrl-]
    case 0x1E:
      return 0x07;  // Ctrl-6
    case 0x1F:
      return 0x0C;  // Ctrl-minus
    default:
      if (c < 0x20) return kPrintableScan['A' - 0x20 + c - 1];  // Ctrl-letters
      return 0;
  }
}

uint16_t KeystrokeFor(uint8_t c) {
  return static_cast<uint16_t>(ScanCodeFor(c) << 8 | c);
}

uint16_t AltKeystrokeFor(char letter) {
  return static_cast<uint16_t>(ScanCodeFor(static_cast<uint8_t>(std::toupper(letter))) << 8);
}

std::vector<uint16_t> DecodeKeys(KeyDecoder& decoder, const std::string& bytes, uint64_t nowNanos) {
  std::vector<uint16_t> keys = FlushDecoder(decoder, nowNanos);
  // A LF long after a CR is a key of its own, not the end of a CR LF.
  if (decoder.pending.empty() && nowNanos - decoder.pendingSince >= kEscapeTimeoutNanos)
    decoder.afterCr = false;
  for (char b : bytes) {
    if (decoder.pending.empty()) decoder.pendingSince = nowNanos;
    decoder.pending += b;
    Resolve(decoder, keys, false, nowNanos);
  }
  return keys;
}

std::vector<uint16_t> FlushDecoder(KeyDecoder& decoder, uint64_t nowNanos) {
  std::vector<uint16_t> keys;
  if (!decoder.pending.empty() && nowNanos - decoder.pendingSince >= kEscapeTimeoutNanos)
    Resolve(decoder, keys, true, nowNanos);
  return keys;
}

uint64_t DecoderDeadline(const KeyDecoder& decoder) {
  return decoder.pending.empty() ? 0 : decoder.pendingSince + kEscapeTimeoutNanos;
}

namespace {

// The keystroke a script name stands for; false for no such name.
bool ScriptName(std::string name, uint16_t& key) {
  for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  struct Named {
    const char* name;
    uint16_t key;
  };
  static const Named kNames[] = {
      {"ENTER", kKeyEnter}, {"ESC", kKeyEsc},    {"BS", kKeyBackspace}, {"TAB", kKeyTab},
      {"UP", kKeyUp},       {"DOWN", kKeyDown},  {"LEFT", kKeyLeft},    {"RIGHT", kKeyRight},
      {"HOME", kKeyHome},   {"END", kKeyEnd},    {"PGUP", kKeyPageUp},  {"PGDN", kKeyPageDown},
      {"INS", kKeyInsert},  {"DEL", kKeyDelete}, {"WAIT", 0},
  };
  for (const Named& n : kNames)
    if (name == n.name) {
      key = n.key;
      return true;
    }
  if (name.size() >= 2 && name.size() <= 3 && name[0] == 'F') {
    int n = 0;
    for (size_t i = 1; i < name.size(); ++i) {
      if (!std::isdigit(static_cast<unsigned char>(name[i]))) return false;
      n = n * 10 + (name[i] - '0');
    }
    if (n < 1 || n > 12 || name[1] == '0') return false;
    key = KeyF(n);
    return true;
  }
  if (name.size() == 5 && name.compare(0, 4, "ALT-") == 0 &&
      std::isalpha(static_cast<unsigned char>(name[4]))) {
    key = AltKeystrokeFor(name[4]);
    return true;
  }
  if (name.size() == 6 && name.compare(0, 5, "CTRL-") == 0 &&
      std::isalpha(static_cast<unsigned char>(name[5]))) {
    key = KeystrokeFor(static_cast<uint8_t>(name[5] - 'A' + 1));
    return true;
  }
  return false;
}

}  // namespace

std::vector<uint16_t> ParseKeyScript(const std::string& script) {
  std::vector<uint16_t> keys;
  size_t at = 0;
  bool afterCr = false;
  while (at < script.size()) {
    auto b = static_cast<unsigned char>(script[at]);
    bool wasCr = afterCr;
    afterCr = b == '\r';
    if (b == '{') {
      if (at + 1 < script.size() && script[at + 1] == '{') {
        keys.push_back(KeystrokeFor('{'));
        at += 2;
        continue;
      }
      size_t close = script.find('}', at + 1);
      uint16_t key;
      if (close != std::string::npos && close - at <= 8 &&
          ScriptName(script.substr(at + 1, close - at - 1), key)) {
        keys.push_back(key);
        at = close + 1;
        continue;
      }
      keys.push_back(KeystrokeFor('{'));
      ++at;
      continue;
    }
    if (b == '\r' || b == '\n') {
      if (!(b == '\n' && wasCr)) keys.push_back(kKeyEnter);
      ++at;
      continue;
    }
    char32_t cp;
    int length = DecodeUtf8(script, at, cp);
    if (length <= 0) {  // not UTF-8: take the byte as a CP437 code
      keys.push_back(KeystrokeFor(b));
      ++at;
      continue;
    }
    int c = Cp437FromCodePoint(cp);
    keys.push_back(KeystrokeFor(c < 0 ? '?' : static_cast<uint8_t>(c)));
    at += static_cast<size_t>(length);
  }
  return keys;
}

}  // namespace pc
