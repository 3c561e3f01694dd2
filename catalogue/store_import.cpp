// A store built from CSV.
//
// Nothing touches the store until every row has been read and checked and
// both new files are complete; then the store's two files are replaced as
// one change (store_replace.h), holding the store's writer lock from before
// the old store is read (for -append) until the new one is in place.
#include "catalogue/store_import.h"

#include <algorithm>
#include <cstdio>

#include "pc/display.h"
#include "pc/dos.h"
#include "pc/dos_files.h"
#include "store/product_rules.h"
#include "store/store_check.h"
#include "store/store_replace.h"
#include "text/number_text.h"
#include "text/trim.h"

namespace catalogue {

using namespace store;

namespace {

constexpr const char* kByteOrderMark = "\xEF\xBB\xBF";

std::string TrimBlanks(const std::string& text) {
  size_t start = text.find_first_not_of(' ');
  return start == std::string::npos ? std::string() : text::TrimRight(text.substr(start));
}

// A column name reduced to letters and digits, in lower case.
std::string NameKey(const std::string& name) {
  std::string key;
  for (char c : name) {
    if (c >= 'A' && c <= 'Z')
      key += static_cast<char>(c - 'A' + 'a');
    else if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))
      key += c;
  }
  return key;
}

std::string Quoted(const std::string& text) {
  return "\"" + text + "\"";
}

std::string CodePointText(char32_t cp) {
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "U+%04X", static_cast<unsigned>(cp));
  return buffer;
}

// A text field: converted, trailing blanks dropped, at most `width` long.
// A field of blanks is a text of one blank (as the editor takes a typed
// blank), told from an empty field, which is no text.
bool TextField(const std::string& value, const char* what, size_t width, bool required,
               std::string& text, std::vector<std::string>& reasons) {
  std::string reason;
  if (!TextToCp437(value, false, text, reason)) {
    reasons.push_back(std::string(what) + ": " + reason);
    return false;
  }
  text = text::TrimRight(text);
  if (text.empty() && !value.empty()) text = " ";
  if (required && text.empty()) {
    reasons.push_back(std::string("no ") + what);
    return false;
  }
  if (text.size() > width) {
    reasons.push_back(std::string(what) + " " + Quoted(value) + " has " +
                      std::to_string(text.size()) + " characters; " + std::to_string(width) +
                      " fit");
    return false;
  }
  return true;
}

// A row of only commas and blanks.
bool BlankRow(const CsvRecord& row) {
  return std::all_of(row.fields.begin(), row.fields.end(), [](const std::string& field) {
    return field.find_first_not_of(' ') == std::string::npos;
  });
}

// The new store's two files.
struct NewStore {
  std::string index;
  std::string data;
};

// Puts the new store in place of the old one as one change. Gives the
// failure's text, or "" when the store is replaced (`unfinished` says why
// when the next open of the store finishes putting it in place).
std::string InstallStore(const StoreWriter& writer, const NewStore& store,
                         std::string& unfinished) {
  try {
    unfinished = StoreReplace(writer, store.index, store.data);
    return "";
  } catch (const pc::DosError& error) {
    return pc::DosErrorMessage(error);
  }
}

// The store's writer lock, held while the import reads and replaces it.
struct WriterHold {
  StoreWriter writer;
  ~WriterHold() { StoreWriterEnd(writer); }
};

// The products' lines appended after `firstLine` - 1 existing data
// records; false when the numbers would pass what 16 bits hold.
bool AddProducts(std::vector<ImportedProduct>& products, long existingProducts, long existingLines,
                 NewStore& store, std::string& reason) {
  long lineNumber = existingLines;
  for (ImportedProduct& product : products) {
    for (int k = 0; k < kDescriptionLines; ++k) {
      if (product.lines[k].empty()) {
        product.record.lineNumbers[k] = 0;
        continue;
      }
      if (++lineNumber > kMostRecords) {
        reason =
            "the store would need more than " + std::to_string(kMostRecords) + " description lines";
        return false;
      }
      product.record.lineNumbers[k] = static_cast<int16_t>(lineNumber);
      store.data += DataLine(product.lines[k]);
    }
    store.index += EncodeIndexRecord(product.record);
  }
  if (existingProducts + static_cast<long>(products.size()) > kMostRecords) {
    reason = "the store would hold more than " + std::to_string(kMostRecords) + " products";
    return false;
  }
  return true;
}

}  // namespace

bool TextToCp437(const std::string& utf8, bool lineEnds, std::string& cp437, std::string& reason) {
  cp437.clear();
  for (size_t at = 0; at < utf8.size();) {
    char32_t cp = 0;
    const int decoded = pc::DecodeUtf8(utf8, at, cp);
    if (decoded <= 0) {
      reason = "bytes that are not UTF-8 text";
      return false;
    }
    const auto length = static_cast<size_t>(decoded);  // 1 to 4 bytes
    const std::string character = utf8.substr(at, length);
    at += length;
    if (cp == '\n' && lineEnds) {
      cp437 += '\n';
      continue;
    }
    if (cp < 0x80 && !IsTextByte(static_cast<char>(cp))) {
      reason = "a control character (" + CodePointText(cp) + ")";
      return false;
    }
    int c = pc::Cp437FromCodePoint(cp);
    if (c < 0) {
      reason = Quoted(character) + " (" + CodePointText(cp) + ") is not in the PC's character set";
      return false;
    }
    cp437 += static_cast<char>(c);
  }
  return true;
}

namespace {

// The place of the column a header name (as NameKey gives it) names;
// null for a name the import does not know.
std::optional<size_t>* ColumnSlot(ImportColumns& columns, const std::string& key) {
  if (key == "reference" || key == "referenceid" || key == "ref" || key == "order")
    return &columns.reference;
  if (key == "price") return &columns.price;
  if (key == "shortdescription" || key == "short") return &columns.shortDescription;
  if (key == "description" || key == "longdescription" || key == "text")
    return &columns.description;
  for (int k = 1; k <= kDescriptionLines; ++k)
    if (key == "line" + std::to_string(k) || key == "descriptionline" + std::to_string(k))
      return &columns.lines[k - 1];
  return nullptr;
}

// The price field's value into `product`, or why it is none.
void PriceField(const std::string& field, ImportedProduct& product,
                std::vector<std::string>& reasons) {
  const std::string price = TrimBlanks(field);
  std::optional<float> value = PriceValue(price, 0, kHighestPrice);
  if (value)
    product.record.price = *value;
  else if (price.empty())
    reasons.push_back("no price");
  else
    reasons.push_back("price " + Quoted(price) +
                      " is not one the price field takes (digits with at most one point, "
                      "from 0 to " +
                      text::NumberTextTrimmed(kHighestPrice) + ")");
}

// One Description field wrapped into the product's lines, or why not.
void DescriptionField(const std::string& field, ImportedProduct& product,
                      std::vector<std::string>& reasons) {
  std::string text, why;
  if (!TextToCp437(field, true, text, why)) {
    reasons.push_back("description: " + why);
    return;
  }
  std::vector<std::string> lines = WrapDescription(text);
  if (lines.size() > static_cast<size_t>(kDescriptionLines))
    reasons.push_back("the description takes " + std::to_string(lines.size()) +
                      " lines of 72 characters; 7 fit");
  for (size_t k = 0; k < lines.size() && k < static_cast<size_t>(kDescriptionLines); ++k)
    product.lines[k] = lines[k];
}

}  // namespace

bool ReadImportHeader(const std::vector<std::string>& names, ImportColumns& columns,
                      std::string& reason) {
  columns = ImportColumns{};
  columns.count = names.size();
  for (size_t i = 0; i < names.size(); ++i) {
    std::optional<size_t>* slot = ColumnSlot(columns, NameKey(names[i]));
    if (slot == nullptr) {
      reason = "unknown column " + Quoted(names[i]) +
               " (the columns are Reference, Price, Short Description, and Line 1 to Line 7 "
               "or one Description)";
      return false;
    }
    if (slot->has_value()) {
      reason = "the column " + Quoted(names[i]) + " is named twice";
      return false;
    }
    *slot = i;
  }
  const char* missing = !columns.reference          ? "Reference"
                        : !columns.price            ? "Price"
                        : !columns.shortDescription ? "Short Description"
                                                    : nullptr;
  if (missing) {
    reason = std::string("no ") + missing + " column";
    return false;
  }
  bool lineColumns =
      std::any_of(std::begin(columns.lines), std::end(columns.lines),
                  [](const std::optional<size_t>& column) { return column.has_value(); });
  if (lineColumns && columns.description) {
    reason = "both a Description column and Line columns: give the description one way";
    return false;
  }
  return true;
}

bool ProductFromRow(const CsvRecord& row, const ImportColumns& columns, ImportedProduct& product,
                    std::string& reason) {
  product = ImportedProduct{};
  if (row.fields.size() != columns.count) {
    reason = std::to_string(row.fields.size()) + " fields where the header has " +
             std::to_string(columns.count);
    return false;
  }
  std::vector<std::string> reasons;
  std::string text;
  if (TextField(row.fields[*columns.reference], "reference", kReferenceIdLength, true, text,
                reasons)) {
    if (text == kDeletedReferenceId)
      reasons.push_back("the reference ****** marks a deleted product");
    product.record.referenceId = text;
  }
  PriceField(row.fields[*columns.price], product, reasons);
  if (TextField(row.fields[*columns.shortDescription], "short description", kShortDescriptionLength,
                true, text, reasons))
    product.record.shortDescription = text;
  if (columns.description) DescriptionField(row.fields[*columns.description], product, reasons);
  for (int k = 0; k < kDescriptionLines; ++k) {
    if (!columns.lines[k]) continue;
    const std::string what = "line " + std::to_string(k + 1);
    if (TextField(row.fields[*columns.lines[k]], what.c_str(), kDataRecordLength, false, text,
                  reasons))
      product.lines[k] = text;
  }
  // Blank-padded to the widths, as the editor keeps them.
  product.record.referenceId = DataLine(product.record.referenceId).substr(0, kReferenceIdLength);
  product.record.shortDescription =
      DataLine(product.record.shortDescription).substr(0, kShortDescriptionLength);
  if (reasons.empty()) return true;
  reason.clear();
  for (const std::string& one : reasons) reason += (reason.empty() ? "" : "; ") + one;
  return false;
}

namespace {

// The products of the file's rows; false, with the report's failure, when
// the import ends before it looks at the store.
bool ProductsFromCsv(const std::string& csv, const ImportOptions& options, ImportReport& report,
                     std::vector<ImportedProduct>& products) {
  std::string text = csv;
  if (text.rfind(kByteOrderMark, 0) == 0) text.erase(0, 3);  // as some spreadsheets begin
  std::vector<CsvRecord> records;
  CsvFault fault;
  if (!CsvSplit(text, records, fault)) {
    report.problems.push_back({fault.line, fault.reason});
    report.failure = "the file is not CSV";
    return false;
  }
  if (records.empty()) {
    report.failure = "the file is empty";
    return false;
  }
  ImportColumns columns;
  std::string reason;
  if (!ReadImportHeader(records[0].fields, columns, reason)) {
    report.problems.push_back({records[0].line, reason});
    report.failure = "the header row is not one the import knows";
    return false;
  }

  for (size_t r = 1; r < records.size(); ++r) {
    if (BlankRow(records[r])) continue;  // spreadsheets leave such rows at the end
    ++report.rows;
    ImportedProduct product;
    if (ProductFromRow(records[r], columns, product, reason))
      products.push_back(product);
    else
      report.problems.push_back({records[r].line, reason});
  }
  if (!report.problems.empty() && !options.keepGoing) {
    report.failure = "rows that the editor would not take (nothing written)";
    return false;
  }
  if (products.empty()) {
    report.failure = "no product to import";
    return false;
  }
  return true;
}

// The store's writer lock; false, with the report's failure, when another
// program holds it or the lock cannot be taken.
bool HoldStore(const std::string& name, const ImportOptions& options, WriterHold& hold,
               ImportReport& report) {
  try {
    std::string holder;
    if (!StoreWriterBegin(name, options.append ? "shopedit -import -append" : "shopedit -import",
                          hold.writer, holder)) {
      report.failure = "the store " + name + " is in use by " + holder;
      return false;
    }
  } catch (const pc::DosError& error) {
    report.failure = pc::DosErrorMessage(error);
    return false;
  }
  return true;
}

// The files an append adds to (none for a new store); false, with the
// report's failure, when they cannot be read or are damaged.
bool OldStore(const std::string& name, const ImportOptions& options, NewStore& store,
              ImportReport& report) {
  try {
    StoreBytes old;
    if (options.append) old = ReadStoreBytes(name);
    if (!old.indexThere && !old.dataThere) return true;
    // Added to only when the store check calls it sound: a new product
    // must not share lines with an old one, nor sit beside damage.
    StoreCheckReport check = CheckStoreBytes(name, old);
    if (!check.sound) {
      const size_t more = check.damage.size() - 1;
      report.failure = "the store " + name + " is damaged (" + check.damage[0].finding +
                       (more ? " and " + std::to_string(more) + " more" : "") +
                       "); nothing appended; shopedit -check " + name + " tells more";
      return false;
    }
    store.index = old.index;
    store.data = old.data;
  } catch (const pc::DosError& error) {
    report.failure = pc::DosErrorMessage(error);
    return false;
  }
  return true;
}

}  // namespace

ImportReport ImportStore(const std::string& name, const std::string& csv,
                         const ImportOptions& options) {
  ImportReport report;
  std::vector<ImportedProduct> products;
  if (!ProductsFromCsv(csv, options, report, products)) return report;
  WriterHold hold;
  if (!HoldStore(name, options, hold, report)) return report;
  NewStore store;
  if (!OldStore(name, options, store, report)) return report;
  const long existingProducts = static_cast<long>(store.index.size()) / kIndexRecordLength;
  const long existingLines = static_cast<long>(store.data.size()) / kDataRecordLength;
  std::string reason;
  if (!AddProducts(products, existingProducts, existingLines, store, reason)) {
    report.failure = reason;
    return report;
  }
  report.failure = InstallStore(hold.writer, store, report.unfinished);
  if (!report.failure.empty()) return report;
  report.written = true;
  report.imported = static_cast<long>(products.size());
  report.kept = existingProducts;
  return report;
}

ImportReport ImportStoreFile(const std::string& name, const std::string& csvFile,
                             const ImportOptions& options) {
  std::string csv;
  try {
    if (!pc::FileFound(csvFile)) throw pc::DosError(pc::kDosFileNotFound, csvFile);
    csv = pc::FileReadWhole(csvFile);
  } catch (const pc::DosError& error) {
    ImportReport report;
    report.failure = pc::DosErrorMessage(error);
    return report;
  }
  return ImportStore(name, csv, options);
}

}  // namespace catalogue
