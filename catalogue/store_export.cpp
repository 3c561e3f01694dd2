// A store written out as CSV: both files read whole and looked over by the
// store check, then the products that are not deleted turned into rows in
// index order.
#include "catalogue/store_export.h"

#include <bit>
#include <cstdint>
#include <map>

#include "catalogue/csv.h"
#include "pc/display.h"
#include "store/product_rules.h"
#include "store/store_check.h"
#include "text/trim.h"

namespace catalogue {

using namespace store;

namespace {

// A text for its cell: without trailing blanks, but a text of blanks is
// one blank, so that an import tells it from none.
std::string Cell(const std::string& cp437) {
  std::string text = text::TrimRight(cp437);
  if (text.empty() && !cp437.empty()) text = " ";
  return pc::Cp437ToUtf8(text);
}

}  // namespace

std::vector<std::string> ExportColumns() {
  std::vector<std::string> columns = {"Reference", "Price", "Short Description"};
  for (int k = 1; k <= kDescriptionLines; ++k) columns.push_back("Line " + std::to_string(k));
  return columns;
}

std::string ExportPriceText(float price) {
  // The panel's two decimals when the price field reads them back as this
  // very value (bit for bit: a negative zero is not 0).
  std::string shown;
  for (char c : PriceText(price, kPriceDigits))
    if (c != ' ' && c != ',') shown += c;
  std::optional<float> back = PriceFieldValue(shown, 0, kHighestPrice, kPriceDigits);
  if (back && std::bit_cast<uint32_t>(*back) == std::bit_cast<uint32_t>(price)) return shown;
  return ShortestPriceText(price);
}

std::vector<std::string> ExportRow(const StoreIndexRecord& product,
                                   const std::string lines[kDescriptionLines]) {
  std::vector<std::string> row = {Cell(product.referenceId), ExportPriceText(product.price),
                                  Cell(product.shortDescription)};
  for (int k = 0; k < kDescriptionLines; ++k) row.push_back(Cell(lines[k]));
  return row;
}

std::string ExportStore(const std::string& name) {
  std::vector<std::string> problems;
  return ExportStore(name, problems);
}

std::string ExportStore(const std::string& name, std::vector<std::string>& problems) {
  problems.clear();
  const StoreBytes bytes = ReadStoreBytes(name);
  const StoreCheckReport check = CheckStoreBytes(name, bytes);
  if (!bytes.indexThere && !bytes.dataThere) throw StoreExportRefused{check.findings[0]};
  std::map<size_t, std::string> rowFaults;
  std::vector<std::string> storeFaults;
  for (const StoreDamage& damage : check.damage) {
    if (damage.row)
      rowFaults[damage.product] = damage.finding;
    else
      storeFaults.push_back(damage.finding);
  }
  if (!storeFaults.empty()) {
    std::string more =
        storeFaults.size() > 1 ? " (and " + std::to_string(storeFaults.size() - 1) + " more)" : "";
    throw StoreExportRefused{"the store " + name + " is damaged: " + storeFaults[0] + more +
                             "; shopedit -check " + name + " tells more"};
  }

  std::string csv = CsvLine(ExportColumns());
  const size_t products = bytes.index.size() / kIndexRecordLength;
  for (size_t p = 1; p <= products; ++p) {
    StoreIndexRecord product =
        DecodeIndexRecord(bytes.index.substr((p - 1) * kIndexRecordLength, kIndexRecordLength));
    if (IsDeletedProduct(product)) continue;
    std::string lines[kDescriptionLines];
    for (int k = 0; k < kDescriptionLines; ++k) {
      const int16_t number = product.lineNumbers[k];  // inside the data file: the check saw to it
      if (number >= 1)
        lines[k] = bytes.data.substr(static_cast<size_t>(number - 1) * kDataRecordLength,
                                     kDataRecordLength);
    }
    if (auto fault = rowFaults.find(p); fault != rowFaults.end())
      problems.push_back(fault->second + "; -import will not take this row back");
    csv += CsvLine(ExportRow(product, lines));
  }
  return csv;
}

}  // namespace catalogue
