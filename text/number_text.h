// Number texts shared by both programs: the general number format and the
// reading of a number from text.
#pragma once
#include <string>

namespace text {

// Decimal with up to 7 significant digits (single precision) or 16 (double),
// no trailing zeros after the point, no leading zero before the point of a
// value below 1, and a blank in the place of the sign when not negative.
std::string NumberText(float value);
std::string NumberTextDouble(double value);
// The same without the leading blank.
std::string NumberTextTrimmed(float value);

// The numeric value of a text, as BASIC's VAL reads it: leading blanks
// skipped, a sign, digits with a point and an exponent; "&H" starts a
// hexadecimal number, "&O" an octal one; reading stops at the first
// character that does not fit; nothing readable gives 0.
double NumberValue(const std::string& text);

}  // namespace text
