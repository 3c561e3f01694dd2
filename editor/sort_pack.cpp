// Sort and pack.
//
// The store must never be left without a file or with an index that names
// the wrong lines, so the work is ordered around two single-step file
// replacements:
//   1. the sorted index (old line numbers) is built in "Tmp!!!" and put in
//      the place of the index file: it still fits the old data file;
//   2. the packed lines are built in "Tmp!!!" and put in the place of the
//      data file; the new line numbers are then written as a new index file
//      the same way, or, when that fails, into the index records in place.
// A failure before a replacement leaves the files as they were; only the
// moment between the last two replacements holds an index that does not fit
// its data file, and it holds no more than writing the index.
#include "editor/sort_pack.h"

#include <cmath>
#include <utility>

#include "editor/editor_screen.h"
#include "editor/field_input.h"
#include "editor/product_editing.h"
#include "editor/screen_text.h"
#include "pc/dos.h"
#include "pc/dos_files.h"

namespace {

std::string IndexFileName() {
  return editorState.CurrentStore + ".IDX";
}
std::string DataFileName() {
  return editorState.CurrentStore + ".DAT";
}

// "Tmp!!!" opened empty: a file left by an interrupted run is emptied first.
int OpenTemporary(int recordLength) {
  pc::FileClose(pc::FileOpen(kSortTemporaryFile, pc::FileMode::Output));
  return pc::FileOpen(kSortTemporaryFile, pc::FileMode::Random, recordLength);
}

void WriteIndexRecords(int handle, const std::vector<StoreIndexRecord>& records) {
  for (size_t n = 0; n < records.size(); ++n)
    pc::FileWriteRecord(handle, static_cast<long>(n + 1), EncodeIndexRecord(records[n]));
}

void CloseFile(int& handle) {
  if (handle != 0 && pc::FileIsOpen(handle)) pc::FileClose(handle);
  handle = 0;
}

// Puts the closed temporary file in the place of a store file and opens
// the store file again.
void InstallTemporary(int& handle, const std::string& fileName, int recordLength) {
  CloseFile(handle);
  pc::FileReplace(kSortTemporaryFile, fileName);
  handle = pc::FileOpen(fileName, pc::FileMode::Random, recordLength);
}

// Writes the index with the packed line numbers, right after the packed
// data file took the old one's place: until it is written the index names
// the wrong lines, so nothing else comes first, and when the new index file
// cannot be put in place the records are written over the old ones instead.
void InstallPackedIndex(const std::vector<StoreIndexRecord>& records) {
  int& indexFile = editorState.files.indexFile;
  try {
    int temporary = OpenTemporary(kIndexRecordLength);
    WriteIndexRecords(temporary, records);
    pc::FileClose(temporary);
    CloseFile(indexFile);
    pc::FileReplace(kSortTemporaryFile, IndexFileName());
  } catch (const pc::DosError&) {
    if (indexFile == 0)
      indexFile = pc::FileOpen(IndexFileName(), pc::FileMode::Random, kIndexRecordLength);
    WriteIndexRecords(indexFile, records);
    pc::FileFlush(indexFile);
  }
  if (indexFile == 0)
    indexFile = pc::FileOpen(IndexFileName(), pc::FileMode::Random, kIndexRecordLength);
}

bool Greater(const SortKey& a, const SortKey& b) {
  return a.key > b.key;
}

}  // namespace

void SortKeys(std::vector<SortKey>& table, long m) {
  if (m < 2) return;
  constexpr float kShrink = 1.2599211f;  // the cube root of 2
  float f = static_cast<float>(m / 2);
  while (f > 2) f /= kShrink;
  for (;;) {
    f *= kShrink;
    long gap = m / static_cast<long>(std::nearbyint(f)) - 1;  // halves round to even
    if (gap <= 0) break;
    for (long i = 0; i + gap < m; ++i)
      if (Greater(table[i], table[i + gap])) std::swap(table[i], table[i + gap]);
  }
  bool exchanged;
  do {
    exchanged = false;
    for (long i = 0; i + 1 < m; ++i) {
      if (Greater(table[i], table[i + 1])) {
        std::swap(table[i], table[i + 1]);
        exchanged = true;
      }
    }
  } while (exchanged);
}

void SortStore(int16_t& currentProduct) {
  EditorColor(12, 0);
  EditorPrintAt(5, kMessageColumn, "Products will be sorted by the Reference ID.");
  EditorNewLine();
  EditorPrintAt(7, kMessageColumn, "Would you like to Sort this Store?");
  EditorNewLine();
  bool yes = AskYesNo(7, 65);
  MessageWait(2);
  ClearMessageArea();
  if (!yes) return;
  SortAndPackStore(currentProduct);
  MessageWait(2);
  ClearMessageArea();
  ShowStoreHeader();
  ShowProduct(currentProduct);
}

void SortAndPackStore(int16_t& currentProduct) {
  StoreFiles& files = editorState.files;
  long total = editorState.TotalProducts;

  // The key table, with the records kept for the copy.
  EditorColor(12, 0);
  EditorPrintAt(5, kMessageColumn, "Sorting and re-building Index File.");
  std::vector<StoreIndexRecord> records(total);
  std::vector<SortKey> table(total + 1);
  for (long r = 1; r <= total; ++r) {
    records[r - 1] = StoreReadProduct(files, r);
    table[r - 1] = {records[r - 1].referenceId, static_cast<int32_t>(r)};
  }
  table[total] = {"", 0};  // the smallest key: sorts first and is skipped
  EditorPrint(".");
  SortKeys(table, total + 1);

  int temporary = OpenTemporary(kIndexRecordLength);
  EditorPrint(".");
  std::vector<StoreIndexRecord> sorted;
  sorted.reserve(total);
  for (const SortKey& entry : table) {
    if (entry.key == kDeletedReferenceId || entry.recordNumber == 0) continue;
    sorted.push_back(std::move(records[entry.recordNumber - 1]));
  }
  WriteIndexRecords(temporary, sorted);
  EditorPrint(". ");
  pc::FileClose(temporary);
  InstallTemporary(files.indexFile, IndexFileName(), kIndexRecordLength);
  editorState.TotalProducts = StoreProductCount(files);
  if (editorState.TotalProducts > 0) currentProduct = 1;
  EditorPrint("Done!");

  // The pack. A data record named more than once (never by this editor) is
  // copied once, so the new line numbers stay within 16 bits.
  EditorPrintAt(7, kMessageColumn, "Packing and Rebuilding Data File.");
  temporary = OpenTemporary(kDataRecordLength);
  std::vector<int16_t> newNumber(kMostRecords + 1, 0);
  long n = 0;
  for (StoreIndexRecord& product : sorted) {
    for (int16_t& lineNumber : product.lineNumbers) {
      if (lineNumber <= 0) continue;
      if (newNumber[lineNumber] == 0) {
        pc::FileWriteRecord(temporary, ++n, DataLine(StoreReadLine(files, lineNumber)));
        newNumber[lineNumber] = static_cast<int16_t>(n);
      }
      lineNumber = newNumber[lineNumber];
    }
  }
  EditorPrint(".");
  pc::FileClose(temporary);
  CloseFile(files.dataFile);
  pc::FileReplace(kSortTemporaryFile, DataFileName());
  InstallPackedIndex(sorted);
  files.dataFile = pc::FileOpen(DataFileName(), pc::FileMode::Random, kDataRecordLength);
  EditorPrint(". Done!");
  EditorNewLine();
}
