// The keyboard decoder: a real terminal's bytes into BIOS keystrokes, and
// PC_KEYS scripts into the same.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace pc {

// Decodes terminal input: printable keys (UTF-8 to CP437), Enter 13 (CR or
// LF), Backspace 8 (BS or DEL), Esc 27, Tab, F1-F10 (xterm and VT forms),
// Alt-letters (ESC + letter), cursor keys. An ESC with nothing after it
// within a short time is the Esc key. Keeps state across calls, so a
// sequence split over reads decodes as one key.
struct KeyDecoder {
  std::string pending;
  uint64_t pendingSince = 0;
};
std::vector<uint16_t> DecodeKeys(KeyDecoder& decoder, const std::string& bytes, uint64_t nowNanos);
// Keys still held back when the terminal has been quiet long enough.
std::vector<uint16_t> FlushDecoder(KeyDecoder& decoder, uint64_t nowNanos);

// A PC_KEYS script: text with {ENTER}, {ESC}, {BS}, {TAB}, {F1}..{F10},
// {ALT-X} (any letter), {UP}, {DOWN}, {LEFT}, {RIGHT}, {WAIT} (nothing more
// until the program has asked for a key with none waiting) and {{ for a
// brace. Gives the keystrokes in order; a {WAIT} is the value 0.
std::vector<uint16_t> ParseKeyScript(const std::string& script);

// The keystroke of a printable CP437 character, with its PC scan code.
uint16_t KeystrokeFor(uint8_t character);

}  // namespace pc
