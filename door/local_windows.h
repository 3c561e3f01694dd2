// The two local screen windows, writing straight into text-mode video
// memory, each with its own bounds, cursor and attribute and an ANSI
// interpreter of its own.
#pragma once
#include <cstdint>
#include <string>

constexpr int MainWindow = 1;    // rows 1-23
constexpr int StatusWindow = 2;  // rows 24-25

// Result codes.
constexpr int16_t kWinOk = 0;
constexpr int16_t kWinBadWindow = -1;
constexpr int16_t kWinBadPage = -10;
constexpr int16_t kWinUndefined = -11;

// Positions are 1-based screen rows and columns.
int16_t WinDefine(int window, int page, int top, int left, int bottom, int right);
int16_t WinAnsiOn(int window);
int16_t WinSetVideoSegment(int window, uint16_t segment);
int16_t WinWrite(int window, const std::string& text);
int16_t WinGetCursor(int window, int& row, int& column);
int16_t WinSetCursor(int window, int row, int column);
int16_t WinClear(int window);
int16_t WinSetAttribute(int window, uint8_t attribute);
// Every cell of the window (character, attribute), row by row, into
// `cells`; empty for a window never defined.
void WinReadCells(int window, std::string& cells);

// Bell mode: 0 BIOS beep, 1 two tones on the speaker (the door), FFh silent.
void WinSetBellMode(uint8_t mode);

// The attribute byte for a colour pair; a foreground of 16 or more blinks.
uint8_t ColorAttribute(int fg, int bg);

// Both windows undefined again and the display settings unchosen (tests).
void ResetWindows();
