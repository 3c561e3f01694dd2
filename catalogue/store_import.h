// A store built from CSV: the header names the columns, every row is held
// to the limits the editor's own fields keep, and the new files take the
// old ones' places only when the whole store is ready.
#pragma once
#include <optional>
#include <string>
#include <vector>

#include "catalogue/csv.h"
#include "store/store_files.h"

namespace catalogue {

// Where each known column stands in a row (none: not in the file).
struct ImportColumns {
  std::optional<size_t> reference;
  std::optional<size_t> price;
  std::optional<size_t> shortDescription;
  std::optional<size_t> description;  // one text, wrapped into lines as the editor wraps
  std::optional<size_t> lines[store::kDescriptionLines];
  size_t count = 0;  // fields in the header
};
// False, with the reason, for an unknown, repeated or missing column.
bool ReadImportHeader(const std::vector<std::string>& names, ImportColumns& columns,
                      std::string& reason);

// A product ready to be written: its record (line numbers still 0) and
// its seven description lines in code page 437 ("" for no line, " " for a
// line of blanks).
struct ImportedProduct {
  store::StoreIndexRecord record;
  std::string lines[store::kDescriptionLines];
};
// The product of one row; false, with every reason found, when the editor
// would not take it.
bool ProductFromRow(const CsvRecord& row, const ImportColumns& columns, ImportedProduct& product,
                    std::string& reason);

// UTF-8 into code page 437; false, with the reason, for bytes that are not
// UTF-8, a character the code page lacks, or a control character (a line
// end is taken when `lineEnds` is set).
bool TextToCp437(const std::string& utf8, bool lineEnds, std::string& cp437, std::string& reason);

struct ImportOptions {
  bool keepGoing = false;  // write the good rows even when some are bad
  bool append = false;     // after the store's products instead of in their place
};
struct RowProblem {
  long line = 0;  // of the CSV file, from 1
  std::string reason;
};
struct ImportReport {
  long rows = 0;      // products in the file
  long imported = 0;  // products written
  long kept = 0;      // products of the old store kept (append)
  std::vector<RowProblem> problems;
  bool written = false;  // the store was replaced
  std::string failure;   // why nothing was written, when that is so
  // The store is replaced, but a step after the change was committed
  // failed (why): the next open of the store finishes putting it in place.
  std::string unfinished;
};

// Builds store `name` from the CSV text.
ImportReport ImportStore(const std::string& name, const std::string& csv,
                         const ImportOptions& options);
// The same with the CSV read from a file.
ImportReport ImportStoreFile(const std::string& name, const std::string& csvFile,
                             const ImportOptions& options);

}  // namespace catalogue
