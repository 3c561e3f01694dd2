// A store's files in the editor: any index and data file is opened; one
// that opens is sorted and packed, which keeps every product not deleted,
// puts them in byte order of their reference IDs, and gives each its own
// description lines.
#include <algorithm>
#include <string>
#include <tuple>
#include <vector>

#include "editor/editor_screen.h"
#include "editor/editor_state.h"
#include "editor/field_input.h"
#include "editor/sort_pack.h"
#include "editor/store_selection.h"
#include "fuzz/fuzz_support.h"
#include "pc/clock.h"
#include "pc/dos.h"
#include "pc/dos_files.h"
#include "pc/machine.h"
#include "store/store_files.h"
#include "tests/test_machine.h"

using namespace editor;
using namespace store;

namespace {

// A product with its description texts in place of its line numbers.
struct Product {
  std::string referenceId;
  std::string record;  // the 82 bytes with the line numbers zeroed
  std::string lines;   // the seven texts
  bool operator<(const Product& o) const {
    return std::tie(record, lines) < std::tie(o.record, o.lines);
  }
  bool operator==(const Product& o) const { return record == o.record && lines == o.lines; }
};

std::vector<Product> Products(const std::string& index, const std::string& data, bool dropDeleted) {
  std::vector<Product> products;
  const long lineCount = static_cast<long>(data.size() / kDataRecordLength);
  for (size_t at = 0; at + kIndexRecordLength <= index.size(); at += kIndexRecordLength) {
    StoreIndexRecord r = DecodeIndexRecord(index.substr(at, kIndexRecordLength));
    if (dropDeleted && r.referenceId.compare(0, 6, kDeletedReferenceId) == 0) continue;
    Product p;
    p.referenceId = r.referenceId;
    for (int16_t n : r.lineNumbers)
      p.lines +=
          n >= 1 && n <= lineCount
              ? data.substr(static_cast<size_t>(n - 1) * kDataRecordLength, kDataRecordLength)
              : std::string(kDataRecordLength, ' ');
    for (int16_t& n : r.lineNumbers) n = 0;
    p.record = EncodeIndexRecord(r);
    products.push_back(p);
  }
  return products;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::Input in{data, size};
  const std::string index = in.Sized();
  const std::string lines = in.Rest();
  fuzz::CleanScratchDirectory();
  fuzz::WriteHostFile("FUZZ.IDX", index);
  fuzz::WriteHostFile("FUZZ.DAT", lines);
  pc::Settings settings;
  settings.display = "none";
  pc::FileCloseAll();
  testsupport::BootTestMachine(settings);
  editor::ResetState();
  try {
    editorState.currentStore = "FUZZ";
    editorState.currentProduct = 1;
    OpenStore();
    if (editorState.currentStore == "FUZZ") {
      SortAndPackStore(editorState.currentProduct);
      pc::FileCloseAll();
      std::vector<Product> before = Products(index, lines, true);
      std::vector<Product> after =
          Products(fuzz::ReadHostFile("FUZZ.IDX"), fuzz::ReadHostFile("FUZZ.DAT"), false);
      for (size_t i = 1; i < after.size(); ++i)
        fuzz::Check(after[i - 1].referenceId.substr(0, 6) <= after[i].referenceId.substr(0, 6),
                    "products out of byte order after sort and pack");
      std::sort(before.begin(), before.end());
      std::sort(after.begin(), after.end());
      fuzz::Check(before == after, "sort and pack lost, changed or mixed up products or lines");
    }
  } catch (const pc::ProgramEnd&) {
  } catch (const pc::DosError&) {
  }
  pc::FileCloseAll();
  editor::ResetState();
  return 0;
}
