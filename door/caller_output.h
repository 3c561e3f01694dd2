// Output to the caller and the local screen, with colour codes and macros.
#pragma once
#include <string>

constexpr int KeepColour = -5;

struct OutputState {
  int currentFg = 0;
  int currentBg = 0;
  int lineCount = 0;
  int centreIndent = 0;
  std::string skipTimeCheck;  // "N": the next PrintLine skips its time check
};

extern OutputState outputState;

void PrintLine(const std::string& text, int beep, int newlines, int colour);
void PrintCodes(const std::string& text);
void NewLines(int count);
std::string SetColor(int fg, int bg);
std::string AnsiColor(int fg, int bg);
int AnsiColorNumber(int n);
void SetLocalColor(int fg, int bg);
void LocalPrint(const std::string& text, int newline);
void RemoteSend(const std::string& text);
int RemoteCharsWaiting();
void RemoteGetChar(std::string& text);
void ClearScreen();
void EraseLine();
void CentreText(const std::string& text);
void LocateCursor(int row, int column);
void PadToColumn(int column);
int KeyPressed(std::string& key);  // an extended key comes as 0 + scan code
void Pause(int seconds);
[[noreturn]] void CarrierLost();
