// A store's two random-access files: the byte layout of an index record,
// description lines, and record access through the PC's file services.
#include "store/store_files.h"

#include <bit>

#include "pc/dos_files.h"
#include "store/store_replace.h"

namespace store {

namespace {

// Field offsets within an index record.
constexpr int kReserved1Offset = 0;
// Each field starts where the one before it ends: 2 + 6 = 8, 8 + 54 = 62, 62 + 7 * 2 = 76, 76 + 2
// = 78, and the 4-byte price ends at 82, the record length. Changing a width moves every offset
// after it.
constexpr int kReferenceIdOffset = 2;
constexpr int kShortDescriptionOffset = 8;
constexpr int kLineNumbersOffset = 62;
constexpr int kReserved2Offset = 76;
constexpr int kPriceOffset = 78;

// The result has exactly `width` bytes, which lets EncodeIndexRecord replace a field without
// shifting those behind it.
std::string Fixed(const std::string& text, size_t width) {
  std::string result = text.substr(0, width);
  result.resize(width, ' ');
  return result;
}

// Where char is signed, a byte from 128 up would widen to a negative number and spoil the higher
// bits when the bytes are combined.
uint8_t ByteAt(const std::string& bytes, size_t offset) {
  return static_cast<uint8_t>(bytes[offset]);
}

// The low byte goes first: 300, or 0x012C, is stored as 2C 01.
void PutInt16(std::string& bytes, size_t offset, int16_t value) {
  uint16_t bits = static_cast<uint16_t>(value);
  bytes[offset] = static_cast<char>(bits & 0xFF);
  bytes[offset + 1] = static_cast<char>(bits >> 8);
}

// The bytes FF FF come back as -1, so a damaged record can hold negative line numbers and readers
// must check the range.
int16_t GetInt16(const std::string& bytes, size_t offset) {
  uint16_t bits = static_cast<uint16_t>(ByteAt(bytes, offset) | (ByteAt(bytes, offset + 1) << 8));
  return static_cast<int16_t>(bits);
}

void PutFloat(std::string& bytes, size_t offset, float value) {
  uint32_t bits = std::bit_cast<uint32_t>(value);
  for (size_t i = 0; i < 4; ++i) bytes[offset + i] = static_cast<char>((bits >> (8 * i)) & 0xFF);
}

// Any 32 bits are accepted, NaN and negative values included; judging the price is left to the
// caller.
float GetFloat(const std::string& bytes, size_t offset) {
  uint32_t bits = 0;
  for (size_t i = 0; i < 4; ++i)
    bits |= static_cast<uint32_t>(ByteAt(bytes, offset + i)) << (8 * i);
  return std::bit_cast<float>(bits);
}

}  // namespace

std::string EncodeIndexRecord(const StoreIndexRecord& record) {
  std::string bytes(kIndexRecordLength, '\0');
  // The reserved bytes are written back from the record, so a product that is read, changed and
  // written keeps them.
  bytes[kReserved1Offset] = static_cast<char>(record.reserved1[0]);
  bytes[kReserved1Offset + 1] = static_cast<char>(record.reserved1[1]);
  bytes.replace(kReferenceIdOffset, kReferenceIdLength,
                Fixed(record.referenceId, kReferenceIdLength));
  bytes.replace(kShortDescriptionOffset, kShortDescriptionLength,
                Fixed(record.shortDescription, kShortDescriptionLength));
  for (size_t k = 0; k < kDescriptionLines; ++k)
    PutInt16(bytes, kLineNumbersOffset + 2 * k, record.lineNumbers[k]);
  bytes[kReserved2Offset] = static_cast<char>(record.reserved2[0]);
  bytes[kReserved2Offset + 1] = static_cast<char>(record.reserved2[1]);
  PutFloat(bytes, kPriceOffset, record.price);
  return bytes;
}

StoreIndexRecord DecodeIndexRecord(const std::string& source) {
  // A short read (a damaged file's last record) reads as zero bytes.
  std::string bytes = source.substr(0, kIndexRecordLength);
  bytes.resize(kIndexRecordLength, '\0');
  StoreIndexRecord record;
  record.reserved1[0] = ByteAt(bytes, kReserved1Offset);
  record.reserved1[1] = ByteAt(bytes, kReserved1Offset + 1);
  // Texts keep their full width with trailing blanks, so whoever shows or compares them has to
  // allow for the padding.
  record.referenceId = bytes.substr(kReferenceIdOffset, kReferenceIdLength);
  record.shortDescription = bytes.substr(kShortDescriptionOffset, kShortDescriptionLength);
  for (size_t k = 0; k < kDescriptionLines; ++k)
    record.lineNumbers[k] = GetInt16(bytes, kLineNumbersOffset + 2 * k);
  record.reserved2[0] = ByteAt(bytes, kReserved2Offset);
  record.reserved2[1] = ByteAt(bytes, kReserved2Offset + 1);
  record.price = GetFloat(bytes, kPriceOffset);
  return record;
}

// The reference alone decides, and all six characters must match; the short description is not
// looked at.
bool IsDeletedProduct(const StoreIndexRecord& record) {
  return record.referenceId == kDeletedReferenceId;
}

// This changes only the record in memory; StoreWriteProduct has to follow to put it in the file.
// The mark fills the reference exactly, while the description needs padding.
void MarkDeleted(StoreIndexRecord& record) {
  record.referenceId = kDeletedReferenceId;
  record.shortDescription = Fixed(kDeletedShortDescription, kShortDescriptionLength);
}

std::string DataLine(const std::string& text) {
  return Fixed(text, kDataRecordLength);
}

// StoreOpenWhole first closes what `store` holds, so the handles must be 0 or real ones on entry.
// StoreReadWhole passes false instead and leaves a stopped replace unfinished.
void StoreOpen(const std::string& name, StoreFiles& store) {
  StoreOpenWhole(name, true, store);
}

// Works on a store that is half open or already closed. Setting the handles to 0 keeps a second
// call from closing a file that has since been given the same number.
void StoreClose(StoreFiles& store) {
  if (store.indexFile != 0 && pc::FileIsOpen(store.indexFile)) pc::FileClose(store.indexFile);
  if (store.dataFile != 0 && pc::FileIsOpen(store.dataFile)) pc::FileClose(store.dataFile);
  store.indexFile = 0;
  store.dataFile = 0;
}

bool StoreIsOpen(const StoreFiles& store) {
  return store.indexFile != 0 && store.dataFile != 0;
}

long StoreIndexLength(const StoreFiles& store) {
  return pc::FileLength(store.indexFile);
}
long StoreDataLength(const StoreFiles& store) {
  return pc::FileLength(store.dataFile);
}
// Worked out from the file's length at each call and rounded down: 200 bytes count as 2 products.
long StoreProductCount(const StoreFiles& store) {
  return StoreIndexLength(store) / kIndexRecordLength;
}
long StoreLineCount(const StoreFiles& store) {
  return StoreDataLength(store) / kDataRecordLength;
}

// Empty files pass, so a newly created store is valid with no products.
bool StoreLengthsValid(const StoreFiles& store) {
  return StoreIndexLength(store) % kIndexRecordLength == 0 &&
         StoreDataLength(store) % kDataRecordLength == 0;
}

// The number is passed on unchecked, unlike in StoreReadLine, so callers keep it within 1 to
// StoreProductCount.
StoreIndexRecord StoreReadProduct(const StoreFiles& store, long number) {
  return DecodeIndexRecord(pc::FileReadRecord(store.indexFile, number));
}

void StoreWriteProduct(const StoreFiles& store, long number, const StoreIndexRecord& record) {
  pc::FileWriteRecord(store.indexFile, number, EncodeIndexRecord(record));
}

std::string StoreReadLine(const StoreFiles& store, long number) {
  // Covers unused lines as well as numbers from a damaged record, so showing a product needs no
  // check of its own.
  if (number < 1 || number > StoreLineCount(store)) return DataLine("");
  return DataLine(pc::FileReadRecord(store.dataFile, number));
}

// Text beyond 72 characters is cut, so a long line cannot run into the next record.
void StoreWriteLine(const StoreFiles& store, long number, const std::string& text) {
  pc::FileWriteRecord(store.dataFile, number, DataLine(text));
}

// `lines` must have room for seven strings. A bad line number looks the same here as an unused
// one; CheckStoreBytes tells them apart.
void StoreReadDescription(const StoreFiles& store, const StoreIndexRecord& record,
                          std::string lines[kDescriptionLines]) {
  for (int k = 0; k < kDescriptionLines; ++k)
    lines[k] = StoreReadLine(store, record.lineNumbers[k]);
}

}  // namespace store
