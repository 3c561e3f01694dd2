// BIOS services: video (int 10h), keyboard (plain functions, int 16h
// semantics) and system configuration (int 15h C0h: an AT, no Micro Channel).
#pragma once
#include <cstddef>
#include <cstdint>

namespace pc {

// --- Video, through int 10h so it can be hooked -----------------------------
// Handled functions: 01h cursor shape, 02h set cursor, 03h get cursor,
// 06h/07h scroll a rectangle up/down, 09h write character and attribute,
// 0Eh teletype (07h sounds the bell), 0Fh get mode, 12h/BL=10h EGA
// information (an EGA or better: BL comes back changed). Other functions
// leave the registers as they were. Pages are 0-3 in colour, 0 in mono;
// functions that name no page work on the active page (0040:0062).
void BiosSetCursor(uint8_t page, uint8_t row, uint8_t column);  // 0-based
void BiosGetCursor(uint8_t page, uint8_t& row, uint8_t& column);
void BiosSetCursorShape(uint8_t startLine, uint8_t endLine);  // start 20h hides it
void BiosScrollUp(uint8_t lines, uint8_t attribute, uint8_t top, uint8_t left, uint8_t bottom,
                  uint8_t right);  // lines 0 blanks the whole rectangle
void BiosTeletype(uint8_t character);
uint8_t BiosVideoMode();  // 0Fh: 3 colour, 7 monochrome

// --- Keyboard ---------------------------------------------------------------
// A keystroke is scan code << 8 | ASCII (keyboard.h names them). Extended
// keys (F1-F10, Alt-letters, cursor keys) have ASCII 0. The buffer holds 16
// keys; a key pushed into a full buffer is dropped, with a bell (keys from
// the sysop's terminal wait in the terminal instead). Keys come only from
// the sysop's terminal and PC_KEYS (keyboard.h: how a script is typed).
constexpr int kKeyBufferSize = 16;
bool BiosKeyWaiting();   // int 16h/01h: a safe point; also reads the terminal
uint16_t BiosPeekKey();  // the next key without taking it (0 when none)
// int 16h/00h: waits (idling) for a key. When no key can come any more (no
// sysop terminal, or it hung up, and PC_KEYS all typed) the program is
// ended through int 21h 4Ch with code 255, rather than waiting for ever.
uint16_t BiosReadKey();
bool BiosPushKey(uint16_t key);  // for the keyboard decoder and tests
void BiosFlushKeys();
int BiosKeyCount();  // keys in the buffer
// PC_KEYS keystrokes not yet typed ({WAIT}s included).
size_t BiosScriptKeysLeft();

constexpr uint8_t kScanF1 = 0x3B;  // F1..F10 are 3Bh..44h
constexpr uint8_t kScanF10 = 0x44;

}  // namespace pc
