// What a store and its products may hold, for every program that writes or
// looks one over (the editor's fields, the CSV import and export, the store
// check): the store's name, the price field's range and syntax, the bytes a
// text may hold, the description wrap, and what in a product makes a store
// damaged.
#pragma once
#include <optional>
#include <string>
#include <vector>

#include "store/store_files.h"

namespace store {

// A store name: 1 to 8 of A-Z and 0-9, so that it names the files
// <name>.IDX and <name>.DAT in the shop's folder and nothing else.
bool IsStoreName(const std::string& name);

// The most records that 16-bit product and line numbers can reach.
constexpr long kMostRecords = 32767;

// The price field: digits before the point (it takes digits + 3
// characters), the highest price Edit takes and the highest Add takes.
constexpr int kPriceDigits = 5;
constexpr float kHighestPrice = 300001;
constexpr float kHighestAddedPrice = 30001;

// A byte a stored text may hold: anything but a control byte (below 32,
// or 127), which would reach a caller's terminal raw.
bool IsTextByte(char c);
bool HasControlByte(const std::string& text);

// A price text as the price field reads it: digits with at most one "."
// ("." alone is 0, "5." is 5), of any length, whose value is from `lowest`
// to `highest`; the nearest 4-byte value. nullopt when it is none.
std::optional<float> PriceValue(const std::string& text, float lowest, float highest);
// The same held to what the field has room for: digits + 3 characters.
std::optional<float> PriceFieldValue(const std::string& text, float lowest, float highest,
                                     int digits);
// A stored price that the price field takes back: a number from 0 to
// kHighestPrice (not NaN, not negative, not a negative zero).
bool PriceIsSound(float price);
// The shortest text of digits and a point that PriceValue reads back as
// this very value, never with an exponent and without a leading zero
// before the point (".5", "1.0000001", ".0009851"; 0 is "0"). For a price
// that is not sound, the value as far as it can be written ("-1", "NaN").
std::string ShortestPriceText(float price);
// The value as the price picture shows it: `digits` places before the
// point with a comma between groups of three, two decimals, right-aligned
// in the picture's width. A value too wide for the picture is shown in
// full, wider than the picture.
std::string PriceText(double value, int digits);

// A line that overflowed while a new product's description was typed (the
// full 72-character line and the key that did not fit) split at its last
// blank after column 60, or before that key when there is none.
struct WrappedLine {
  std::string kept;   // stays on the line
  std::string moved;  // becomes the next line
};
WrappedLine WrapOverflow(const std::string& overflowed);
// A description typed into the editor's new product lines: each line end
// starts the next line, and a key that does not fit a full line wraps as
// the editor wraps it. Lines without trailing blanks; trailing empty
// lines dropped. May give more than seven lines.
std::vector<std::string> WrapDescription(const std::string& text);

// What in a product that is not deleted (its record and the seven
// description lines it names, "" for a 0 line number) the sysop's tools
// would not take back: control bytes in a text, a price that is not sound.
// "" when there is nothing, else the reasons joined by "; ".
std::string ProductFault(const StoreIndexRecord& product,
                         const std::string lines[kDescriptionLines]);

}  // namespace store
