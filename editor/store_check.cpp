// The store check. Both files are read whole through the file services and
// looked at in memory; nothing is written, and a missing file is reported,
// not created.
#include "editor/store_check.h"

#include <algorithm>
#include <map>

#include "pc/dos.h"
#include "pc/dos_files.h"
#include "store/store_files.h"
#include "store/store_replace.h"
#include "text/trim.h"

namespace editor {

using namespace store;

namespace {

// Only a count of exactly 1 takes `one`, so zero reads as "0 records". The words may carry a verb
// with them, as in "product has" and "products have".
std::string Plural(long count, const char* one, const char* many) {
  return std::to_string(count) + " " + (count == 1 ? one : many);
}

// `number` is the 1-based index record number. The blanks that pad the stored reference ID are
// trimmed off for the message.
std::string ProductName(long number, const StoreIndexRecord& record) {
  return "product " + std::to_string(number) + " (" + text::TrimRight(record.referenceId) + ")";
}

// "3, 7, 9" - at most `shown` of them, then how many more.
std::string NumberList(const std::vector<long>& numbers, size_t shown = 20) {
  std::string text;
  for (size_t i = 0; i < numbers.size() && i < shown; ++i)
    text += (i ? ", " : "") + std::to_string(numbers[i]);
  // With 23 numbers and `shown` at 20, the text lists the first 20 and ends in " and 3 more".
  if (numbers.size() > shown) text += " and " + std::to_string(numbers.size() - shown) + " more";
  return text;
}

// Adds a finding and clears `sound` when a file ends in a partial record. With 100-byte records,
// 250 bytes would be reported as 2 records and 50 bytes over. A length of 0 passes, so an empty or
// unread file gives no finding here.
void LengthFinding(StoreCheckReport& report, const std::string& file, size_t length,
                   int recordLength) {
  if (length % recordLength == 0) return;
  report.sound = false;
  report.findings.push_back(
      file + ": " + std::to_string(length) + " bytes is not a whole number of " +
      std::to_string(recordLength) + "-byte records (" +
      Plural(static_cast<long>(length / recordLength), "record", "records") + " and " +
      Plural(static_cast<long>(length % recordLength), "byte", "bytes") +
      " over); the door and the editor refuse the store");
}

}  // namespace

// Damage clears `report.sound` where it is found and the check goes on, so one run gathers
// everything. Findings that leave `sound` alone are information only. The summary line goes in
// front and the verdict goes last, once all the checks have had their say.
StoreCheckReport CheckStore(const std::string& name) {
  StoreCheckReport report;
  const std::string indexName = name + ".IDX", dataName = name + ".DAT";
  const bool indexThere = pc::FileFound(indexName), dataThere = pc::FileFound(dataName);
  if (!indexThere && !dataThere) {
    report.sound = false;
    report.findings.push_back("no store " + name + ": neither " + indexName + " nor " + dataName +
                              " exists");
    return report;
  }
  // At most one of the two is missing by this point. Its contents stay empty below and count as 0
  // records, so without the data file each line number in use is also reported as outside it.
  for (const auto& [there, file] : {std::pair{indexThere, indexName}, {dataThere, dataName}}) {
    if (there) continue;
    report.sound = false;
    report.findings.push_back(file + " is missing; the door does not open the store");
  }
  std::string index, data;
  if (indexThere && dataThere)
    StoreReadWhole(name, index, data);  // the pair an open sees, even during a replace
  else if (indexThere)
    index = pc::FileReadWhole(indexName);
  else
    data = pc::FileReadWhole(dataName);
  LengthFinding(report, indexName, index.size(), kIndexRecordLength);
  LengthFinding(report, dataName, data.size(), kDataRecordLength);

  // The division drops a partial record at the end, which LengthFinding has already reported, so
  // each substr below takes a whole record.
  const long products = static_cast<long>(index.size()) / kIndexRecordLength;
  const long lines = static_cast<long>(data.size()) / kDataRecordLength;
  std::vector<long> deleted, withoutLines;
  std::map<long, std::vector<long>> namedBy;  // data record -> products naming it
  std::vector<StoreIndexRecord> records;
  for (long p = 1; p <= products; ++p) {
    // Deleted products are kept in `records` too, so that product p is always records[p - 1]. The
    // reference holds only until the next emplace_back, which may move the vector's contents.
    const StoreIndexRecord& record = records.emplace_back(
        DecodeIndexRecord(index.substr((p - 1) * kIndexRecordLength, kIndexRecordLength)));
    // A deleted product's line numbers are not looked at. Data records that only deleted products
    // name therefore count as unused below.
    if (IsDeletedProduct(record)) {
      deleted.push_back(p);
      continue;
    }
    bool anyLine = false;
    for (int k = 0; k < kDescriptionLines; ++k) {
      long number = record.lineNumbers[k];
      // 0 marks a slot without a line. A negative number does count as naming one and is reported
      // as out of range. `anyLine` is set before the range test, so that a product with only bad
      // numbers is not also listed as having no lines.
      if (number == 0) continue;
      anyLine = true;
      if (number < 1 || number > lines) {
        report.sound = false;
        report.findings.push_back(ProductName(p, record) + ": line " + std::to_string(k + 1) +
                                  " names data record " + std::to_string(number) +
                                  ", outside the data file's " + Plural(lines, "line", "lines"));
        // Numbers out of range stay out of `namedBy`, so its size counts only records that exist
        // and `unused` below cannot go negative.
        continue;
      }
      namedBy[number].push_back(p);
    }
    if (!anyLine) withoutLines.push_back(p);
  }
  for (const auto& [line, named] : namedBy) {
    if (named.size() < 2) continue;
    report.sound = false;
    std::vector<long> owners = named;
    // Products were visited in ascending order, so repeats of one product stand next to each other
    // and unique needs no sort first: 4, 4, 9 becomes 4, 9. A single owner left means one product
    // names the record more than once.
    owners.erase(std::unique(owners.begin(), owners.end()), owners.end());
    if (owners.size() == 1) {
      report.findings.push_back("data record " + std::to_string(line) + " is named " +
                                std::to_string(named.size()) + " times by " +
                                ProductName(owners[0], records[owners[0] - 1]));
      continue;
    }
    std::string who;
    // Three owners read as "A, B and C", two as "A and B".
    for (size_t i = 0; i < owners.size(); ++i)
      who += (i == 0                   ? ""
              : i + 1 == owners.size() ? " and "
                                       : ", ") +
             ProductName(owners[i], records[owners[i] - 1]);
    report.findings.push_back("data record " + std::to_string(line) + " is shared by " + who);
  }
  if (!withoutLines.empty())
    report.findings.push_back(
        Plural(static_cast<long>(withoutLines.size()), "product has", "products have") +
        " no description lines: " + NumberList(withoutLines));
  if (!deleted.empty())
    report.findings.push_back(
        Plural(static_cast<long>(deleted.size()), "record is", "records are") +
        " marked deleted: " + NumberList(deleted));
  // `namedBy` has one entry per data record in use, however many products name it: 10 records of
  // which 7 are named leave 3 unused.
  const long unused = lines - static_cast<long>(namedBy.size());
  if (!deleted.empty() || unused > 0) {
    report.findings.push_back(
        "a sort and pack would reclaim " +
        Plural(static_cast<long>(deleted.size()), "index record", "index records") + " (" +
        std::to_string(deleted.size() * kIndexRecordLength) + " bytes) and " +
        Plural(unused, "data record", "data records") + " (" +
        std::to_string(unused * kDataRecordLength) + " bytes)");
  }
  if (products == 0)
    report.findings.push_back("the store has no products; the door does not open it");
  // Inserted in front only now because the product count needs the number of deleted records: 12
  // index records with 2 deleted read as "12 index records (10 products)".
  report.findings.insert(
      report.findings.begin(),
      "store " + name + ": " + Plural(products, "index record", "index records") + " (" +
          Plural(products - static_cast<long>(deleted.size()), "product", "products") + "), " +
          Plural(lines, "data record", "data records"));
  report.findings.push_back(report.sound ? "the store is sound" : "the store is damaged");
  return report;
}

}  // namespace editor
