// A store written out as CSV for a spreadsheet: a header row, then one row
// per product that is not deleted, in index order, text in UTF-8.
#pragma once
#include <string>
#include <vector>

#include "store/store_files.h"

namespace catalogue {

// The columns an export writes (and an import reads by these names).
std::vector<std::string> ExportColumns();

// The price as the editor's panel shows it, two decimals without the comma
// ("12.50", "1234.99"), when the price field reads that back as the same
// value; otherwise the shortest decimal that reads back as it ("1.999",
// "1.0000001", ".0009851"), never with an exponent.
std::string ExportPriceText(float price);

// One product's row: reference and short description without their padding,
// the price, and the seven description lines without trailing blanks (an
// empty field for a line number 0; a line, reference or short description
// of blanks is one blank, so that it is told from none). Text turned from
// code page 437 into UTF-8.
std::vector<std::string> ExportRow(const store::StoreIndexRecord& product,
                                   const std::string lines[store::kDescriptionLines]);

// The whole CSV of the store `name`. Throws pc::DosError when a file cannot
// be read, and StoreExportRefused when the store is missing or damaged as
// a whole (a file length not whole records, a line number outside the data
// file, a data record that two products name), in the store check's words.
struct StoreExportRefused {
  std::string reason;
};
std::string ExportStore(const std::string& name);
// The same, with a line in `problems` for each product exported whose row
// -import would not take back (the store check's finding of control bytes
// or a price the price field does not take).
std::string ExportStore(const std::string& name, std::vector<std::string>& problems);

}  // namespace catalogue
