// Output to the caller and the local screen, with colour codes and macros.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

namespace door {

constexpr int kKeepColour = -5;

struct OutputState {
  int currentFg = 0;
  int currentBg = 0;
  int lineCount = 0;
  std::string skipTimeCheck;  // "N": the next PrintLine skips its time check
  // The caller's own graphics value while GraphicsOff holds it aside.
  bool graphicsAside = false;
  int16_t asideGraphics = 0;
};

// --- Printing to both sides -------------------------------------------------
// How PrintLine prints a text: its colour (kKeepColour: the current one),
// the line breaks after it, and a bell.
struct LineOptions {
  int colour = kKeepColour;
  int newlines = 0;
  bool beep = false;
};
void PrintLine(const std::string& text, const LineOptions& options = {});
// PrintLine with the text centred on the 80 columns (its visible characters).
void CentreText(const std::string& text, const LineOptions& options = {});
void PrintCodes(const std::string& text);
void NewLines(int count);
void ClearScreen();
void EraseLine();

// --- Colours ----------------------------------------------------------------
// The colour on both sides: the local attribute, the colours remembered in
// outputState, and the ANSI sequence to the caller when he takes colour.
// kKeepColour as the foreground changes nothing.
void SetColor(int fg, int bg);
// The local attribute alone; outputState keeps its colours.
void SetLocalColor(int fg, int bg);
// The ANSI sequence for a colour pair.
std::string AnsiColor(int fg, int bg);
int AnsiColorNumber(int n);  // PC colour 0-7 to its ANSI digit; others unchanged

// --- One side only ----------------------------------------------------------
void LocalPrint(const std::string& text, bool newline = false);
void RemoteSend(const std::string& text);
int RemoteCharsWaiting();
void RemoteGetChar(std::string& text);
void LocateCursor(int row, int column);
void PadToColumn(int column);
bool KeyPressed(std::string& key);  // an extended key comes as 0 + scan code

// --- Colour off for a while ------------------------------------------------
// GraphicsOff puts the caller's graphics value aside and sends no colour
// until GraphicsBack puts it back (the order form's capture). The session
// end puts it back too, so the drop file gets the caller's own value
// however the session ends.
void GraphicsOff();
void GraphicsBack();

// --- Waiting and the lost carrier -------------------------------------------
void Pause(int seconds);
[[noreturn]] void CarrierLost();

// --- Reading door texts -----------------------------------------------------
// One piece of a door text as PrintCodes reads it. Each piece takes exactly
// its own characters, so the character after a code is always kept.
enum class TextPieceKind {
  Plain,           // ordinary characters up to the next "@"
  Colour,          // "@X" + background digit + foreground digit
  LocalAttribute,  // "@Xb" blink, "@Xi" inverse, "@Xn" normal: local screen only
  Nothing,         // "@@", or a lone "@" with no second "@" after it
  Macro,           // "@" name "@"
};
struct TextPiece {
  TextPieceKind kind = TextPieceKind::Plain;
  size_t length = 0;     // characters of the text the piece takes
  int fg = 0, bg = 0;    // Colour
  char attributeCode{};  // LocalAttribute: 'b', 'i' or 'n'
};
TextPiece ReadTextPiece(const std::string& text, size_t position);

// A caller's text (what a caller typed, a name from the drop file) made
// fit to splice into a door text: it prints, measures and reads as plain
// text exactly as it is, never as colour codes or macros. Each of its "@"
// becomes kCallerAt, a macro whose value is "@" (a macro's value is never
// read again).
std::string CallerText(const std::string& text);
constexpr const char* kCallerAt = "@\x01@";

// Longest text handed to the transmit queue at once; longer texts go in
// pieces, each of which the queue (8192 bytes) can take whole.
constexpr size_t kLongestRemoteWrite = 4095;

}  // namespace door
