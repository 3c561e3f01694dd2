// Reading the items of a text drop file: items separated by commas or line
// ends (surrounding blanks dropped; a double-quoted item may hold commas),
// or whole lines. A file that ends early gives empty items and zeros.
#pragma once
#include <cstdint>
#include <string>

namespace door {

struct DropFileItems {
  std::string content;  // the file's bytes up to a Ctrl-Z
  size_t position = 0;
};

// Reads the whole file through the DOS file services.
DropFileItems LoadDropFileItems(const std::string& path);
DropFileItems DropFileItemsFromText(const std::string& text);

std::string NextItem(DropFileItems& items);
double NextNumber(DropFileItems& items);  // the item's numeric value
std::string NextWholeLine(DropFileItems& items);

// A value read into a 16-bit or 32-bit field: rounded, as BASIC assigns to
// an integer, and held within the field's range so that a damaged file
// cannot overflow it.
int16_t DropInt16(double value);
int32_t DropInt32(double value);
// A value read as a 4-byte real, held within its range.
float DropSingle(double value);

// The number form of the written-back text drop files: a blank or a minus
// sign, the value (whole numbers without point or exponent; others with 7
// significant digits for 4-byte reals, 16 for 8-byte ones), a trailing blank.
std::string DropNumberText(double value, bool singlePrecision = false);

}  // namespace door
