// A store's two random-access files: <store>.IDX with one 82-byte record
// per product and <store>.DAT with one 72-byte description line per record.
// Records are encoded byte by byte (little-endian, IEEE single price), never
// by casting structs. Shared by the door and the editor.
#pragma once
#include <cstdint>
#include <string>

namespace store {

constexpr int kIndexRecordLength = 82;
constexpr int kDataRecordLength = 72;
constexpr int kReferenceIdLength = 6;
constexpr int kShortDescriptionLength = 54;
constexpr int kDescriptionLines = 7;

// The marks of a deleted product.
constexpr const char* kDeletedReferenceId = "******";
constexpr const char* kDeletedShortDescription = "<Deleted>";

struct StoreIndexRecord {
  uint8_t reserved1[2] = {0, 0};                                   // offset 0: kept as found
  std::string referenceId = std::string(kReferenceIdLength, ' ');  // offset 2
  std::string shortDescription = std::string(kShortDescriptionLength, ' ');  // offset 8
  int16_t lineNumbers[kDescriptionLines] = {0, 0, 0, 0, 0, 0, 0};            // offset 62
  uint8_t reserved2[2] = {0, 0};  // offset 76: kept as found
  float price = 0;                // offset 78
};

// 82 bytes <-> record. Texts are blank-padded or cut to their widths.
std::string EncodeIndexRecord(const StoreIndexRecord& record);
StoreIndexRecord DecodeIndexRecord(const std::string& bytes);
bool IsDeletedProduct(const StoreIndexRecord& record);
// Marks the record deleted; line numbers and price stay.
void MarkDeleted(StoreIndexRecord& record);

// A 72-character description line, blank-padded or cut.
std::string DataLine(const std::string& text);

// An open store: both files open for random access (pc file handles).
struct StoreFiles {
  int indexFile = 0;
  int dataFile = 0;
};

// Opens <name>.IDX and <name>.DAT (created empty when missing) as one
// whole pair, finishing a replace a stopped writer left (store_replace.h).
void StoreOpen(const std::string& name, StoreFiles& store);
void StoreClose(StoreFiles& store);
bool StoreIsOpen(const StoreFiles& store);

long StoreIndexLength(const StoreFiles& store);  // bytes
long StoreDataLength(const StoreFiles& store);
long StoreProductCount(const StoreFiles& store);  // index length / 82
long StoreLineCount(const StoreFiles& store);     // data length / 72
// Both lengths whole multiples of their record lengths.
bool StoreLengthsValid(const StoreFiles& store);

// Records count from 1.
StoreIndexRecord StoreReadProduct(const StoreFiles& store, long number);
void StoreWriteProduct(const StoreFiles& store, long number, const StoreIndexRecord& record);
// A line number outside 1..line count gives 72 blanks.
std::string StoreReadLine(const StoreFiles& store, long number);
void StoreWriteLine(const StoreFiles& store, long number, const std::string& text);
// The seven description lines of a product (72 blanks for a 0 line number).
void StoreReadDescription(const StoreFiles& store, const StoreIndexRecord& record,
                          std::string lines[kDescriptionLines]);

}  // namespace store
