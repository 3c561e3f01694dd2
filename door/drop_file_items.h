// Reading the items of a text drop file. Every line is one item: a comma
// inside a line is text (DOOR.SYS line 23 holds a list of conferences).
// Surrounding blanks are dropped, except in an item the board quoted: a
// line that begins with a double quote holds the text up to the closing
// one, blanks and all, with a doubled quote for a quote. A whole line is
// the line as it stands. A file that ends early gives empty items and zeros.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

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
// A board switch: Y -1, N 0 (in either case), else the item's number.
double NextSwitch(DropFileItems& items);
std::string NextWholeLine(DropFileItems& items);

// One line taken as an item, and whether the board quoted it.
std::string LineItem(const std::string& line);
bool LineQuoted(const std::string& line);
// True when a Y or an N stands on the line (a switch in the board's form).
bool LineIsYesNo(const std::string& line);

// The port a line such as "COM12" names: the digits after "COM" (in either
// case); another text gives the number its last character reads as.
int ComLinePort(const std::string& item);

// A text in double quotes, its quotes doubled: LineItem gives it back.
std::string QuotedText(const std::string& text);
// A text that LineItem would not give back as it stands: blanks at either
// end, or a quote at the start.
bool NeedsQuotes(const std::string& text);

// The first `count` lines of a text drop file (fewer when it is shorter),
// the line end the board used (its first one; CR LF when there is none),
// and the bytes after line `count`, byte for byte.
struct DropFileLines {
  std::vector<std::string> lines;
  std::string lineEnd = "\r\n";
  std::string rest;
};
DropFileLines SplitDropFileLines(const std::string& bytes, size_t count);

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
