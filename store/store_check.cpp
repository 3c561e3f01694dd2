// The store check. Both files are read whole through the file services and
// looked at in memory; nothing is written, and a missing file is reported,
// not created.
#include "store/store_check.h"

#include <algorithm>
#include <map>
#include <optional>

#include "pc/display.h"
#include "pc/dos.h"
#include "pc/dos_files.h"
#include "store/product_rules.h"
#include "store/store_replace.h"
#include "text/trim.h"

namespace store {

namespace {

// The caller passes the verb along with the noun where it must agree: 1 gives "1 product has", 0
// and 2 give "0 products have" and "2 products have".
std::string Plural(size_t count, const char* one, const char* many) {
  return std::to_string(count) + " " + (count == 1 ? one : many);
}

// "3, 7, 9" - at most `shown` of them, then how many more.
std::string NumberList(const std::vector<size_t>& numbers, size_t shown = 20) {
  std::string text;
  for (size_t i = 0; i < numbers.size() && i < shown; ++i)
    text += (i ? ", " : "") + std::to_string(numbers[i]);
  // With 23 numbers and the default of 20 the text ends in " and 3 more"; an empty list gives "".
  if (numbers.size() > shown) text += " and " + std::to_string(numbers.size() - shown) + " more";
  return text;
}

// Damage goes into both lists, and `sound` is never set back to true. A remark that leaves the
// store sound must therefore be pushed onto `findings` directly, as TidinessFindings does. The
// defaults, product 0 and no row, stand for the store as a whole.
void Damage(StoreCheckReport& report, const std::string& finding, size_t product = 0,
            bool row = false) {
  report.sound = false;
  report.findings.push_back(finding);
  report.damage.push_back({product, row, finding});
}

// An index of 200 bytes is reported as 2 records and 36 bytes over, since 2 * 82 is 164. An empty
// file has no remainder and passes.
void LengthFinding(StoreCheckReport& report, const std::string& file, size_t length,
                   size_t recordLength) {
  if (length % recordLength == 0) return;
  Damage(report, file + ": " + std::to_string(length) + " bytes is not a whole number of " +
                     std::to_string(recordLength) + "-byte records (" +
                     Plural(length / recordLength, "record", "records") + " and " +
                     Plural(length % recordLength, "byte", "bytes") +
                     " over); the door and the editor refuse the store");
}

// What the walk through the index gathers for the findings after it.
struct IndexWalk {
  std::vector<StoreIndexRecord> records;  // every record, product p at p - 1
  std::vector<size_t> deleted, withoutLines;
  // A product is entered once per line that names the record, so one that names it twice stands in
  // the list twice.
  std::map<size_t, std::vector<size_t>> namedBy;  // data record -> products naming it
};

// The data record (from 1) that a line number names; none for a number
// below 1 or beyond the data file's `lines`.
std::optional<size_t> NamedRecord(int16_t number, size_t lines) {
  // Zero has to be turned away here: it would pass the upper bound below, and callers subtract 1
  // from the result to find the byte offset.
  if (number < 1) return std::nullopt;
  const auto record = static_cast<size_t>(number);
  if (record > lines) return std::nullopt;
  return record;
}

// Product p's lines and texts; `record` is the last of `walk.records`.
void CheckProduct(StoreCheckReport& report, const std::string& data, size_t p,
                  const StoreIndexRecord& record, IndexWalk& walk) {
  // The division drops a partial record at the end: 150 bytes make 2 lines, and a line number of 3
  // is then outside the file.
  const size_t lines = data.size() / kDataRecordLength;
  bool anyLine = false;
  std::string text[kDescriptionLines];
  for (int k = 0; k < kDescriptionLines; ++k) {
    const int16_t number = record.lineNumbers[k];
    // Zero means that this line is not used. That is no damage, and its text stays empty for
    // ProductFault.
    if (number == 0) continue;
    // Set before the range check, so a product whose numbers all point outside the file is
    // reported as damaged but not also as having no lines.
    anyLine = true;
    const std::optional<size_t> named = NamedRecord(number, lines);
    if (!named) {
      Damage(report,
             CheckProductName(p, record) + ": line " + std::to_string(k + 1) +
                 " names data record " + std::to_string(number) + ", outside the data file's " +
                 Plural(lines, "line", "lines"),
             p);
      continue;
    }
    walk.namedBy[*named].push_back(p);
    // Records count from 1, so record 3 starts at byte 2 * 72 = 144. NamedRecord has made sure
    // that the whole record lies inside the data.
    text[k] = data.substr((*named - 1) * kDataRecordLength, kDataRecordLength);
  }
  if (!anyLine) walk.withoutLines.push_back(p);
  const std::string fault = ProductFault(record, text);
  // Only this finding is marked as `row`: the fault is in the product's own texts or price,
  // whereas a bad line number concerns its link to the data file.
  if (!fault.empty()) Damage(report, CheckProductName(p, record) + ": " + fault, p, true);
}

IndexWalk CheckProducts(StoreCheckReport& report, const std::string& index,
                        const std::string& data) {
  IndexWalk walk;
  const size_t products = index.size() / kIndexRecordLength;
  for (size_t p = 1; p <= products; ++p) {
    // The reference points into the vector and holds only until the next record is appended, so
    // CheckProduct must not add to `walk.records`.
    const StoreIndexRecord& record = walk.records.emplace_back(
        DecodeIndexRecord(index.substr((p - 1) * kIndexRecordLength, kIndexRecordLength)));
    // A deleted product's line numbers are not followed. Its data records count as unused unless
    // another product names them, and sharing one with a live product is no finding.
    if (IsDeletedProduct(record))
      walk.deleted.push_back(p);
    else
      CheckProduct(report, data, p, record, walk);
  }
  return walk;
}

// Data records that more than one line names.
void SharedLineFindings(StoreCheckReport& report, const IndexWalk& walk) {
  auto name = [&](size_t p) { return CheckProductName(p, walk.records[p - 1]); };
  // The map is ordered by data record, so these findings come out in ascending record number.
  for (const auto& [line, named] : walk.namedBy) {
    if (named.size() < 2) continue;
    std::vector<size_t> owners = named;
    // Removing neighbours is enough without a sort, because the walk enters products in ascending
    // order: 4, 4, 7 becomes 4, 7.
    owners.erase(std::unique(owners.begin(), owners.end()), owners.end());
    // At least two lines name the record but one product remains, so that product names it more
    // than once.
    if (owners.size() == 1) {
      Damage(report, "data record " + std::to_string(line) + " is named " +
                         std::to_string(named.size()) + " times by " + name(owners[0]));
      continue;
    }
    std::string who;
    // Three owners read as "A, B and C": the last gets " and ", those between get a comma.
    for (size_t i = 0; i < owners.size(); ++i)
      who += (i == 0 ? "" : i + 1 == owners.size() ? " and " : ", ") + name(owners[i]);
    Damage(report, "data record " + std::to_string(line) + " is shared by " + who);
  }
}

// Products without lines, deleted records, and what a sort and pack frees.
void TidinessFindings(StoreCheckReport& report, const IndexWalk& walk, size_t lines) {
  // Nothing here goes through Damage, so a store with deleted records or unused lines can still be
  // sound.
  const std::vector<size_t>& deleted = walk.deleted;
  if (!walk.withoutLines.empty())
    report.findings.push_back(Plural(walk.withoutLines.size(), "product has", "products have") +
                              " no description lines: " + NumberList(walk.withoutLines));
  if (!deleted.empty())
    report.findings.push_back(Plural(deleted.size(), "record is", "records are") +
                              " marked deleted: " + NumberList(deleted));
  // Only records inside the data file are named, so none is counted twice.
  const size_t unused = lines - walk.namedBy.size();
  if (!deleted.empty() || unused > 0) {
    report.findings.push_back("a sort and pack would reclaim " +
                              Plural(deleted.size(), "index record", "index records") + " (" +
                              std::to_string(deleted.size() * kIndexRecordLength) + " bytes) and " +
                              Plural(unused, "data record", "data records") + " (" +
                              std::to_string(unused * kDataRecordLength) + " bytes)");
  }
}

}  // namespace

std::string CheckProductName(size_t number, const StoreIndexRecord& record) {
  std::string reference;
  // The text is converted a byte at a time because control bytes need the other conversion. The
  // cast keeps bytes from 128 up from turning negative where char is signed.
  for (char c : text::TrimRight(record.referenceId))
    reference += IsTextByte(c) ? pc::Cp437ToUtf8(std::string(1, c))
                               : pc::Cp437CharToUtf8(static_cast<uint8_t>(c));
  return "product " + std::to_string(number) + " (" + reference + ")";
}

StoreBytes ReadStoreBytes(const std::string& name) {
  StoreBytes bytes;
  bytes.indexThere = pc::FileFound(name + ".IDX");
  bytes.dataThere = pc::FileFound(name + ".DAT");
  // The paired read is used only when both files were found, because opening a store creates a
  // file that is missing. A lone file is read by itself, and the flags let the check tell a
  // missing file from an empty one.
  if (bytes.indexThere && bytes.dataThere)
    StoreReadWhole(name, bytes.index, bytes.data);  // the pair an open sees, even mid-replace
  else if (bytes.indexThere)
    bytes.index = pc::FileReadWhole(name + ".IDX");
  else if (bytes.dataThere)
    bytes.data = pc::FileReadWhole(name + ".DAT");
  return bytes;
}

StoreCheckReport CheckStore(const std::string& name) {
  return CheckStoreBytes(name, ReadStoreBytes(name));
}

StoreCheckReport CheckStoreBytes(const std::string& name, const StoreBytes& bytes) {
  StoreCheckReport report;
  const std::string indexName = name + ".IDX", dataName = name + ".DAT";
  // With neither file there is nothing to walk, so this one finding is the whole report.
  if (!bytes.indexThere && !bytes.dataThere) {
    Damage(report, "no store " + name + ": neither " + indexName + " nor " + dataName + " exists");
    return report;
  }
  for (const auto& [there, file] :
       {std::pair{bytes.indexThere, indexName}, {bytes.dataThere, dataName}}) {
    // The check goes on with the missing file as empty bytes. Without the .DAT file, each line
    // number other than 0 in a live product is then reported as outside 0 lines.
    if (!there) Damage(report, file + " is missing; the door does not open the store");
  }
  const std::string& index = bytes.index;
  const std::string& data = bytes.data;
  LengthFinding(report, indexName, index.size(), kIndexRecordLength);
  LengthFinding(report, dataName, data.size(), kDataRecordLength);

  const size_t products = index.size() / kIndexRecordLength;
  const size_t lines = data.size() / kDataRecordLength;
  // The walk has to come first: the shared lines, the unused records and the product count in the
  // summary are all worked out from what it gathers.
  const IndexWalk walk = CheckProducts(report, index, data);
  SharedLineFindings(report, walk);
  TidinessFindings(report, walk, lines);
  if (products == 0)
    report.findings.push_back("the store has no products; the door does not open it");
  // Put in front only now, since the number of live products needs the walk: 5 records with 2
  // deleted read as "5 index records (3 products)".
  report.findings.insert(report.findings.begin(),
                         "store " + name + ": " +
                             Plural(products, "index record", "index records") + " (" +
                             Plural(products - walk.deleted.size(), "product", "products") + "), " +
                             Plural(lines, "data record", "data records"));
  // The verdict must follow the last call that can report damage, or it could contradict the
  // findings above it.
  report.findings.push_back(report.sound ? "the store is sound" : "the store is damaged");
  return report;
}

}  // namespace store
