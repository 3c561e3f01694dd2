// The store check. Both files are read whole through the file services and
// looked at in memory; nothing is written, and a missing file is reported,
// not created.
#include "store/store_check.h"

#include <algorithm>
#include <map>

#include "pc/display.h"
#include "pc/dos.h"
#include "pc/dos_files.h"
#include "store/product_rules.h"
#include "store/store_replace.h"
#include "text/trim.h"

namespace store {

namespace {

std::string Plural(long count, const char* one, const char* many) {
  return std::to_string(count) + " " + (count == 1 ? one : many);
}

// "3, 7, 9" - at most `shown` of them, then how many more.
std::string NumberList(const std::vector<long>& numbers, size_t shown = 20) {
  std::string text;
  for (size_t i = 0; i < numbers.size() && i < shown; ++i)
    text += (i ? ", " : "") + std::to_string(numbers[i]);
  if (numbers.size() > shown) text += " and " + std::to_string(numbers.size() - shown) + " more";
  return text;
}

void Damage(StoreCheckReport& report, const std::string& finding, long product = 0,
            bool row = false) {
  report.sound = false;
  report.findings.push_back(finding);
  report.damage.push_back({product, row, finding});
}

void LengthFinding(StoreCheckReport& report, const std::string& file, size_t length,
                   int recordLength) {
  if (length % recordLength == 0) return;
  Damage(report, file + ": " + std::to_string(length) + " bytes is not a whole number of " +
                     std::to_string(recordLength) + "-byte records (" +
                     Plural(static_cast<long>(length / recordLength), "record", "records") +
                     " and " + Plural(static_cast<long>(length % recordLength), "byte", "bytes") +
                     " over); the door and the editor refuse the store");
}

}  // namespace

std::string CheckProductName(long number, const StoreIndexRecord& record) {
  std::string reference;
  for (char c : text::TrimRight(record.referenceId))
    reference += IsTextByte(c) ? pc::Cp437ToUtf8(std::string(1, c))
                               : pc::Cp437CharToUtf8(static_cast<uint8_t>(c));
  return "product " + std::to_string(number) + " (" + reference + ")";
}

StoreBytes ReadStoreBytes(const std::string& name) {
  StoreBytes bytes;
  bytes.indexThere = pc::FileFound(name + ".IDX");
  bytes.dataThere = pc::FileFound(name + ".DAT");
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
  if (!bytes.indexThere && !bytes.dataThere) {
    Damage(report, "no store " + name + ": neither " + indexName + " nor " + dataName + " exists");
    return report;
  }
  for (const auto& [there, file] :
       {std::pair{bytes.indexThere, indexName}, {bytes.dataThere, dataName}}) {
    if (!there) Damage(report, file + " is missing; the door does not open the store");
  }
  const std::string& index = bytes.index;
  const std::string& data = bytes.data;
  LengthFinding(report, indexName, index.size(), kIndexRecordLength);
  LengthFinding(report, dataName, data.size(), kDataRecordLength);

  const long products = static_cast<long>(index.size()) / kIndexRecordLength;
  const long lines = static_cast<long>(data.size()) / kDataRecordLength;
  std::vector<long> deleted, withoutLines;
  std::map<long, std::vector<long>> namedBy;  // data record -> products naming it
  std::vector<StoreIndexRecord> records;
  for (long p = 1; p <= products; ++p) {
    const StoreIndexRecord& record = records.emplace_back(
        DecodeIndexRecord(index.substr((p - 1) * kIndexRecordLength, kIndexRecordLength)));
    if (IsDeletedProduct(record)) {
      deleted.push_back(p);
      continue;
    }
    bool anyLine = false;
    std::string text[kDescriptionLines];
    for (int k = 0; k < kDescriptionLines; ++k) {
      long number = record.lineNumbers[k];
      if (number == 0) continue;
      anyLine = true;
      if (number < 1 || number > lines) {
        Damage(report,
               CheckProductName(p, record) + ": line " + std::to_string(k + 1) +
                   " names data record " + std::to_string(number) + ", outside the data file's " +
                   Plural(lines, "line", "lines"),
               p);
        continue;
      }
      namedBy[number].push_back(p);
      text[k] = data.substr((number - 1) * kDataRecordLength, kDataRecordLength);
    }
    if (!anyLine) withoutLines.push_back(p);
    const std::string fault = ProductFault(record, text);
    if (!fault.empty()) Damage(report, CheckProductName(p, record) + ": " + fault, p, true);
  }
  for (const auto& [line, named] : namedBy) {
    if (named.size() < 2) continue;
    std::vector<long> owners = named;
    owners.erase(std::unique(owners.begin(), owners.end()), owners.end());
    if (owners.size() == 1) {
      Damage(report, "data record " + std::to_string(line) + " is named " +
                         std::to_string(named.size()) + " times by " +
                         CheckProductName(owners[0], records[owners[0] - 1]));
      continue;
    }
    std::string who;
    for (size_t i = 0; i < owners.size(); ++i)
      who += (i == 0                   ? ""
              : i + 1 == owners.size() ? " and "
                                       : ", ") +
             CheckProductName(owners[i], records[owners[i] - 1]);
    Damage(report, "data record " + std::to_string(line) + " is shared by " + who);
  }
  if (!withoutLines.empty())
    report.findings.push_back(
        Plural(static_cast<long>(withoutLines.size()), "product has", "products have") +
        " no description lines: " + NumberList(withoutLines));
  if (!deleted.empty())
    report.findings.push_back(
        Plural(static_cast<long>(deleted.size()), "record is", "records are") +
        " marked deleted: " + NumberList(deleted));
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
  report.findings.insert(
      report.findings.begin(),
      "store " + name + ": " + Plural(products, "index record", "index records") + " (" +
          Plural(products - static_cast<long>(deleted.size()), "product", "products") + "), " +
          Plural(lines, "data record", "data records"));
  report.findings.push_back(report.sound ? "the store is sound" : "the store is damaged");
  return report;
}

}  // namespace store
