// Code page 437: the PC's character set, its glyphs as Unicode and the way
// back from UTF-8.
#include <cstdint>
#include <string>

#include "pc/display.h"

namespace pc {

namespace {

// The glyph of every code as the PC's character generator draws it. 00h is
// drawn as a blank.
constexpr char32_t kGlyphs[256] = {
    // 00h-1Fh
    U' ',
    U'☺',
    U'☻',
    U'♥',
    U'♦',
    U'♣',
    U'♠',
    U'•',
    U'◘',
    U'○',
    U'◙',
    U'♂',
    U'♀',
    U'♪',
    U'♫',
    U'☼',
    U'►',
    U'◄',
    U'↕',
    U'‼',
    U'¶',
    U'§',
    U'▬',
    U'↨',
    U'↑',
    U'↓',
    U'→',
    U'←',
    U'∟',
    U'↔',
    U'▲',
    U'▼',
    // 20h-7Fh
    U' ',
    U'!',
    U'"',
    U'#',
    U'$',
    U'%',
    U'&',
    U'\'',
    U'(',
    U')',
    U'*',
    U'+',
    U',',
    U'-',
    U'.',
    U'/',
    U'0',
    U'1',
    U'2',
    U'3',
    U'4',
    U'5',
    U'6',
    U'7',
    U'8',
    U'9',
    U':',
    U';',
    U'<',
    U'=',
    U'>',
    U'?',
    U'@',
    U'A',
    U'B',
    U'C',
    U'D',
    U'E',
    U'F',
    U'G',
    U'H',
    U'I',
    U'J',
    U'K',
    U'L',
    U'M',
    U'N',
    U'O',
    U'P',
    U'Q',
    U'R',
    U'S',
    U'T',
    U'U',
    U'V',
    U'W',
    U'X',
    U'Y',
    U'Z',
    U'[',
    U'\\',
    U']',
    U'^',
    U'_',
    U'`',
    U'a',
    U'b',
    U'c',
    U'd',
    U'e',
    U'f',
    U'g',
    U'h',
    U'i',
    U'j',
    U'k',
    U'l',
    U'm',
    U'n',
    U'o',
    U'p',
    U'q',
    U'r',
    U's',
    U't',
    U'u',
    U'v',
    U'w',
    U'x',
    U'y',
    U'z',
    U'{',
    U'|',
    U'}',
    U'~',
    U'⌂',
    // 80h-FFh
    U'Ç',
    U'ü',
    U'é',
    U'â',
    U'ä',
    U'à',
    U'å',
    U'ç',
    U'ê',
    U'ë',
    U'è',
    U'ï',
    U'î',
    U'ì',
    U'Ä',
    U'Å',
    U'É',
    U'æ',
    U'Æ',
    U'ô',
    U'ö',
    U'ò',
    U'û',
    U'ù',
    U'ÿ',
    U'Ö',
    U'Ü',
    U'¢',
    U'£',
    U'¥',
    U'₧',
    U'ƒ',
    U'á',
    U'í',
    U'ó',
    U'ú',
    U'ñ',
    U'Ñ',
    U'ª',
    U'º',
    U'¿',
    U'⌐',
    U'¬',
    U'½',
    U'¼',
    U'¡',
    U'«',
    U'»',
    U'░',
    U'▒',
    U'▓',
    U'│',
    U'┤',
    U'╡',
    U'╢',
    U'╖',
    U'╕',
    U'╣',
    U'║',
    U'╗',
    U'╝',
    U'╜',
    U'╛',
    U'┐',
    U'└',
    U'┴',
    U'┬',
    U'├',
    U'─',
    U'┼',
    U'╞',
    U'╟',
    U'╚',
    U'╔',
    U'╩',
    U'╦',
    U'╠',
    U'═',
    U'╬',
    U'╧',
    U'╨',
    U'╤',
    U'╥',
    U'╙',
    U'╘',
    U'╒',
    U'╓',
    U'╫',
    U'╪',
    U'┘',
    U'┌',
    U'█',
    U'▄',
    U'▌',
    U'▐',
    U'▀',
    U'α',
    U'ß',
    U'Γ',
    U'π',
    U'Σ',
    U'σ',
    U'µ',
    U'τ',
    U'Φ',
    U'Θ',
    U'Ω',
    U'δ',
    U'∞',
    U'φ',
    U'ε',
    U'∩',
    U'≡',
    U'±',
    U'≥',
    U'≤',
    U'⌠',
    U'⌡',
    U'÷',
    U'≈',
    U'°',
    U'∙',
    U'·',
    U'√',
    U'ⁿ',
    U'²',
    U'■',
    U'\u00A0',
};

// Appends `cp` in the shortest UTF-8 form, six bits to each continuation byte. é (U+00E9) takes
// the second branch: C0h | 3 = C3h, then 80h | 29h = A9h. No range check is made here; the glyph
// table supplies the code points.
void AppendUtf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

}  // namespace

// The parameter's type is the bounds check: a uint8_t cannot index past the 256 entries.
char32_t Cp437Glyph(uint8_t c) {
  return kGlyphs[c];
}

// The way back from a glyph to its code, or -1 when the upper half has none.
int Cp437FromCodePoint(char32_t cp) {
  // Taken as the same number, not looked up, so control characters stay controls.
  if (cp < 0x80) return static_cast<int>(cp);
  // The search starts at 80h, so the pictures drawn for 01h-1Fh and 7Fh are not found: ☺ gives -1,
  // not 01h, and cannot turn into a control byte.
  for (int c = 0x80; c < 0x100; ++c)
    if (kGlyphs[c] == cp) return c;
  return -1;
}

// For showing a code as the screen draws it, controls included: 01h becomes ☺ (E2h 98h BAh) and
// 00h a blank. Cp437ToUtf8 leaves those two bytes as they are.
std::string Cp437CharToUtf8(uint8_t c) {
  std::string out;
  AppendUtf8(out, kGlyphs[c]);
  return out;
}

std::string Cp437ToUtf8(const std::string& bytes) {
  std::string out;
  // Only a first guess: a byte from 80h up grows to two or three.
  out.reserve(bytes.size());
  for (char byte : bytes) {
    // Where char is signed, 82h would be negative, pass the test below as ASCII and go out raw.
    const auto c = static_cast<unsigned char>(byte);
    if (c < 0x80)
      out += byte;  // ASCII, controls included, passes as it is
    else
      AppendUtf8(out, kGlyphs[c]);
  }
  return out;
}

// Decodes the one sequence that starts at `at`, which must lie inside `text`. Returns its length,
// 0 when the text ends before the sequence does, or -1 when it is malformed. `cp` is meaningful
// only when the result is positive, as it is filled in along the way.
int DecodeUtf8(const std::string& text, size_t at, char32_t& cp) {
  const auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
  unsigned char lead = byte(at);
  int length;
  if (lead < 0x80) {
    cp = lead;
    return 1;
  } else if (lead >= 0xC2 && lead <= 0xDF) {
    // C0h and C1h are left out above because they could only begin overlong forms of ASCII, so the
    // check at the end needs no case for length 2.
    length = 2;
    cp = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    cp = lead & 0x0F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    cp = lead & 0x07;
  } else {
    // A continuation byte with no lead, or a byte that can begin no sequence.
    return -1;
  }
  for (size_t i = 1; i < static_cast<size_t>(length); ++i) {
    // Bytes are judged in order: E2h 96h at the end of the text gives 0, but E2h 41h gives -1.
    if (at + i >= text.size()) return 0;
    unsigned char next = byte(at + i);
    if ((next & 0xC0) != 0x80) return -1;
    // For E2h 96h 91h, cp goes 2h, 96h, 2591h (░).
    cp = (cp << 6) | (next & 0x3F);
  }
  // Overlong forms, surrogates and code points beyond Unicode.
  if ((length == 3 && cp < 0x800) || (length == 4 && (cp < 0x10000 || cp > 0x10FFFF)) ||
      (cp >= 0xD800 && cp <= 0xDFFF))
    return -1;
  return length;
}

// Undoes Cp437ToUtf8. A valid character without a code becomes a single '?', however many bytes it
// took.
std::string Utf8ToCp437(const std::string& text) {
  std::string out;
  // Enough for any input, since each pass adds one byte and uses up at least one.
  out.reserve(text.size());
  size_t at = 0;
  while (at < text.size()) {
    char32_t cp;
    int length = DecodeUtf8(text, at, cp);
    if (length <= 0) {  // a malformed or cut-off sequence: one '?' per byte
      out += '?';
      // Moving on by one byte lets good text after a bad lead survive: E2h 41h becomes "?A".
      ++at;
      continue;
    }
    int c = Cp437FromCodePoint(cp);
    out += c < 0 ? '?' : static_cast<char>(c);
    at += static_cast<size_t>(length);  // 1 to 4
  }
  return out;
}

}  // namespace pc
