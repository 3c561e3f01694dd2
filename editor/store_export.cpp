// A store written out as CSV: both files read whole, the products that are
// not deleted turned into rows in index order.
#include "editor/store_export.h"

#include "editor/csv.h"
#include "editor/field_input.h"
#include "pc/display.h"
#include "pc/dos.h"
#include "pc/dos_files.h"
#include "text/number_text.h"
#include "text/trim.h"

namespace editor {

using namespace store;
using namespace text;

namespace {

// The padding is trimmed while the text is still CP437, then the rest is converted.
std::string Utf8(const std::string& cp437) {
  return pc::Cp437ToUtf8(text::TrimRight(cp437));
}

// Looks at the same trimmed text that Utf8 exports, so the padding does not count. The cast
// matters where char is signed: bytes from 0x80 up would be negative there and pass for control
// codes.
bool HasControlByte(const std::string& cp437) {
  for (char c : text::TrimRight(cp437))
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) return true;
  return false;
}

// Why -import would not take this product's row back, or "".
std::string RoundTripProblem(const StoreIndexRecord& product,
                             const std::string lines[kDescriptionLines]) {
  std::vector<std::string> what;
  if (HasControlByte(product.referenceId)) what.push_back("the reference");
  if (HasControlByte(product.shortDescription)) what.push_back("the short description");
  for (int k = 0; k < kDescriptionLines; ++k)
    if (HasControlByte(lines[k])) what.push_back("line " + std::to_string(k + 1));
  std::string problem;
  if (!what.empty()) {
    problem = "control characters in ";
    for (size_t i = 0; i < what.size(); ++i) problem += (i == 0 ? "" : ", ") + what[i];
  }
  // The exported text is tested, not the float, because the text is what stands in the CSV. An
  // empty result means that the price field refuses it. A price problem joins an earlier one with
  // "; ".
  if (!PriceFieldValue(ExportPriceText(product.price), 0, kHighestPrice, kPriceDigits)) {
    problem += problem.empty() ? "" : "; ";
    problem += "the price " + ExportPriceText(product.price) +
               " is outside what the price field takes (0 to " + NumberTextTrimmed(kHighestPrice) +
               ")";
  }
  return problem;
}

}  // namespace

// The order of the names must match the order in which ExportRow puts its values.
std::vector<std::string> ExportColumns() {
  std::vector<std::string> columns = {"Reference", "Price", "Short Description"};
  for (int k = 1; k <= kDescriptionLines; ++k) columns.push_back("Line " + std::to_string(k));
  return columns;
}

std::string ExportPriceText(float price) {
  // The panel's two decimals when the price field would read them back as
  // this very value; else every digit that the value holds.
  std::string shown;
  // Blanks and thousands commas are dropped, so that a text such as " 1,234.50" becomes "1234.50".
  for (char c : PriceText(price, kPriceDigits))
    if (c != ' ' && c != ',') shown += c;
  // The comparison is exact on purpose. A price with more than the shown decimals reads back as a
  // different value, and one that the field refuses gives no value; both fall through to the full
  // digits.
  std::optional<float> back = PriceFieldValue(shown, 0, kHighestPrice, kPriceDigits);
  if (back && *back == price) return shown;
  std::string text = NumberTextTrimmed(price);
  return text.empty() ? "0" : text;
}

// Values come in the order of ExportColumns. A slot without a line arrives as an empty string and
// still gets its column, so all rows have the same width.
std::vector<std::string> ExportRow(const StoreIndexRecord& product,
                                   const std::string lines[kDescriptionLines]) {
  std::vector<std::string> row = {Utf8(product.referenceId), ExportPriceText(product.price),
                                  Utf8(product.shortDescription)};
  for (int k = 0; k < kDescriptionLines; ++k) row.push_back(Utf8(lines[k]));
  return row;
}

std::string ExportStore(const std::string& name) {
  std::vector<std::string> problems;
  return ExportStore(name, problems);
}

// Two kinds of trouble are kept apart. Damage throws StoreExportRefused and no CSV is returned,
// while a row that -import would refuse is still written and only noted in `problems`, which is
// emptied first.
std::string ExportStore(const std::string& name, std::vector<std::string>& problems) {
  problems.clear();
  const std::string indexName = name + ".IDX", dataName = name + ".DAT";
  if (!pc::FileFound(indexName) || !pc::FileFound(dataName))
    throw StoreExportRefused{"no store " + name + " (" + indexName + " and " + dataName +
                             " must both exist)"};
  StoreFiles files;
  StoreOpen(name, files);
  std::string csv = CsvLine(ExportColumns());
  try {
    // From here on each refusal leaves through the catch below, which closes the files before
    // passing it on. The lengths are tested before the counts are used to place records.
    if (!StoreLengthsValid(files))
      throw StoreExportRefused{"the store " + name +
                               " is damaged: a file length is not a whole number of records "
                               "(shopedit -check " +
                               name + " tells more)"};
    const long products = StoreProductCount(files);
    const long lineCount = StoreLineCount(files);
    const std::string index =
        products > 0 ? pc::FileReadAt(files.indexFile, 0, products * kIndexRecordLength) : "";
    const std::string data =
        lineCount > 0 ? pc::FileReadAt(files.dataFile, 0, lineCount * kDataRecordLength) : "";
    for (long r = 0; r < products; ++r) {
      StoreIndexRecord product =
          DecodeIndexRecord(index.substr(r * kIndexRecordLength, kIndexRecordLength));
      // Skipped before its line numbers are tested, so a bad number in a deleted record does not
      // stop the export.
      if (IsDeletedProduct(product)) continue;
      std::string lines[kDescriptionLines];
      for (int k = 0; k < kDescriptionLines; ++k) {
        long number = product.lineNumbers[k];
        if (number < 0 || number > lineCount)
          throw StoreExportRefused{
              "the store " + name + " is damaged: product " + std::to_string(r + 1) + " (" +
              Utf8(product.referenceId) + ") has line " + std::to_string(k + 1) + " at " +
              std::to_string(number) + ", past the " + std::to_string(lineCount) + " lines of " +
              dataName + " (shopedit -check " + name + " tells more)"};
        if (number >= 1)
          lines[k] = data.substr((number - 1) * kDataRecordLength, kDataRecordLength);
      }
      // The row is added to the CSV whether or not a problem was noted.
      const std::string problem = RoundTripProblem(product, lines);
      if (!problem.empty())
        problems.push_back("product " + std::to_string(r + 1) + " (" + Utf8(product.referenceId) +
                           "): " + problem + "; -import will not take this row back");
      csv += CsvLine(ExportRow(product, lines));
    }
  } catch (...) {
    StoreClose(files);
    throw;
  }
  StoreClose(files);
  return csv;
}

}  // namespace editor
