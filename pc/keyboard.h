// The keyboard decoder: a real terminal's bytes into BIOS keystrokes, and
// PC_KEYS scripts into the same.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace pc {

// --- Keystrokes (scan code << 8 | ASCII) ------------------------------------
constexpr uint16_t kKeyEnter = 0x1C0D;
constexpr uint16_t kKeyEsc = 0x011B;
constexpr uint16_t kKeyBackspace = 0x0E08;
constexpr uint16_t kKeyTab = 0x0F09;
constexpr uint16_t kKeyShiftTab = 0x0F00;
constexpr uint16_t kKeyUp = 0x4800;
constexpr uint16_t kKeyDown = 0x5000;
constexpr uint16_t kKeyLeft = 0x4B00;
constexpr uint16_t kKeyRight = 0x4D00;
constexpr uint16_t kKeyHome = 0x4700;
constexpr uint16_t kKeyEnd = 0x4F00;
constexpr uint16_t kKeyPageUp = 0x4900;
constexpr uint16_t kKeyPageDown = 0x5100;
constexpr uint16_t kKeyInsert = 0x5200;
constexpr uint16_t kKeyDelete = 0x5300;
// F1..F10 have scan codes 3Bh..44h, F11 and F12 85h and 86h; ASCII 0.
constexpr uint16_t KeyF(int n) {
  return static_cast<uint16_t>((n <= 10 ? 0x3A + n : 0x85 + n - 11) << 8);
}

// The PC scan code of the key that types a character (letters, digits,
// punctuation, control codes as Ctrl-letters); 0 for 80h-FFh, which a PC
// types with Alt and the keypad.
uint8_t ScanCodeFor(uint8_t character);
// The keystroke of a CP437 character, with its PC scan code.
uint16_t KeystrokeFor(uint8_t character);
// Alt and a letter: ASCII 0 and the letter's scan code (Alt-X is 2D00h).
uint16_t AltKeystrokeFor(char letter);

// --- Decoder ----------------------------------------------------------------
// Decodes terminal input: printable keys (UTF-8 to CP437; a character with
// no CP437 glyph, or a malformed sequence, gives no key), Enter 13 (CR or
// LF; CR LF is one Enter), Backspace 8 (BS or DEL), Esc 27, Tab, F1-F10
// (ESC O P..S, ESC [ 11~..21~, the Linux console's ESC [ [ A..E), Alt-letters
// and Alt-digits (ESC + the key), cursor and editing keys (modifiers are
// ignored). Unknown escape sequences are dropped whole. An ESC with nothing
// after it within kEscapeTimeoutNanos is the Esc key. Keeps state across
// calls, so a sequence split over reads decodes as one key.
struct KeyDecoder {
  std::string pending;        // bytes of a sequence not yet complete
  uint64_t pendingSince = 0;  // when its first byte came
  bool afterCr = false;       // the last byte was CR (a LF after it is not a second Enter)
  bool discarding = false;    // inside an overlong escape sequence, dropped to its end
};
constexpr uint64_t kEscapeTimeoutNanos = 50'000'000;

std::vector<uint16_t> DecodeKeys(KeyDecoder& decoder, const std::string& bytes, uint64_t nowNanos);
// Keys still held back when the terminal has been quiet long enough.
std::vector<uint16_t> FlushDecoder(KeyDecoder& decoder, uint64_t nowNanos);
// When FlushDecoder next has something to give (0: nothing held back).
uint64_t DecoderDeadline(const KeyDecoder& decoder);

// --- Key scripts (PC_KEYS) --------------------------------------------------
// Text (UTF-8, or CP437 bytes where it is not valid UTF-8; a line end is
// Enter) with {ENTER}, {ESC}, {BS}, {TAB}, {F1}..{F12}, {ALT-X} and {CTRL-X}
// for any letter, {UP}, {DOWN}, {LEFT}, {RIGHT}, {HOME}, {END}, {PGUP},
// {PGDN}, {INS}, {DEL}, {WAIT} and {{ for a brace; names in any case. A "{"
// that starts no name is typed as it is. Gives the keystrokes in order; a
// {WAIT} is the value 0.
//
// How a script is typed (the keyboard buffer, bios_keyboard.cpp): one key at
// a time, and only when the program waits for input with the buffer empty:
// when it blocks in BiosReadKey, or asks BiosKeyWaiting again and finds the
// screen (cells and cursor) as it was at the previous "no key" answer, so
// that it did nothing in between but ask. A program that peeks at the
// keyboard between pieces of work (a display file checking for an abort key
// after each line it shows) is not waiting, and does not take keys meant for
// a later prompt. A {WAIT} uses up one such wait without a key.
std::vector<uint16_t> ParseKeyScript(const std::string& script);

}  // namespace pc
