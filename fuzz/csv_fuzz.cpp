// The CSV reader: any bytes either split into records or give a fault with
// a line inside the text; records that split are written back by the
// writer and read again as the very same fields.
#include <algorithm>
#include <string>
#include <vector>

#include "catalogue/csv.h"
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  std::vector<catalogue::CsvRecord> records;
  catalogue::CsvFault fault;
  if (!catalogue::CsvSplit(text, records, fault)) {
    const long lines = 1 + static_cast<long>(std::count(text.begin(), text.end(), '\n') +
                                             std::count(text.begin(), text.end(), '\r'));
    fuzz::Check(fault.line >= 1 && fault.line <= lines, "a fault outside the text");
    return 0;
  }
  std::string written;
  for (const catalogue::CsvRecord& record : records) {
    fuzz::Check(!record.fields.empty(), "a record without fields");
    written += catalogue::CsvLine(record.fields);
  }
  std::vector<catalogue::CsvRecord> again;
  fuzz::Check(catalogue::CsvSplit(written, again, fault), "the writer's text is not CSV");
  fuzz::Check(again.size() == records.size(), "records lost or gained on the way back");
  for (size_t r = 0; r < records.size(); ++r)
    fuzz::Check(again[r].fields == records[r].fields, "a field changed on the way back");
  return 0;
}
