// Store files: the index record's bytes, description lines, record access,
// counts and the length checks.
#include "store/store_files.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "pc/dos_files.h"
#include "pc/machine.h"
#include "tests/scratch_root.h"
#include "tests/test_machine.h"

using namespace store;

namespace {

// Pins the index record's 82-byte layout and the 72-byte data line first in memory, then through
// real store files. The in-memory tests encode, decode and re-encode records, many of them
// starting from one sample whose values make byte order and sign visible. The on-disk tests share
// a fixture that boots a machine inside a directory of its own and holds one open store, closed
// before that directory is removed. Product and line numbers count from 1, and file lengths decide
// how many records exist.
StoreIndexRecord SampleRecord() {
  StoreIndexRecord record;
  record.reserved1[0] = 0xAB;
  record.reserved1[1] = 0xCD;
  record.referenceId = "ab";
  record.shortDescription = "Brass lantern";
  // Zero, a negative, both int16_t limits and a value above 255, so a lost sign or swapped bytes
  // would change the encoding.
  int16_t lines[kDescriptionLines] = {1, 2, 0, -2, 300, 32767, -32768};
  std::copy(lines, lines + kDescriptionLines, record.lineNumbers);
  record.reserved2[0] = 0x12;
  record.reserved2[1] = 0x34;
  record.price = 12.5f;
  return record;
}

// Plain char may be signed: without the cast a byte of 0xAB could compare as -85 instead of 171.
uint8_t At(const std::string& bytes, size_t offset) {
  return static_cast<uint8_t>(bytes[offset]);
}

TEST(IndexRecord, EncodesEachFieldAtItsOffsetLittleEndian) {
  std::string bytes = EncodeIndexRecord(SampleRecord());
  ASSERT_EQ(bytes.size(), 82u);
  EXPECT_EQ(At(bytes, 0), 0xAB);
  EXPECT_EQ(At(bytes, 1), 0xCD);
  EXPECT_EQ(bytes.substr(2, 6), "ab    ");
  EXPECT_EQ(bytes.substr(8, 54), "Brass lantern" + std::string(41, ' '));
  // Two bytes a number, low byte first: -2 is FFFEh and gives FE FF, 300 is 012Ch and gives 2C 01,
  // -32768 is 8000h and gives 00 80.
  const uint8_t lines[14] = {0x01, 0x00, 0x02, 0x00, 0x00, 0x00, 0xFE,
                             0xFF, 0x2C, 0x01, 0xFF, 0x7F, 0x00, 0x80};
  for (size_t i = 0; i < 14; ++i) EXPECT_EQ(At(bytes, 62 + i), lines[i]) << "line byte " << i;
  EXPECT_EQ(At(bytes, 76), 0x12);
  EXPECT_EQ(At(bytes, 77), 0x34);
  // 12.5 in IEEE single precision is 41480000h.
  EXPECT_EQ(At(bytes, 78), 0x00);
  EXPECT_EQ(At(bytes, 79), 0x00);
  EXPECT_EQ(At(bytes, 80), 0x48);
  EXPECT_EQ(At(bytes, 81), 0x41);
}

TEST(IndexRecord, DecodesWhatItEncodesWithReservedBytesKept) {
  StoreIndexRecord record = SampleRecord();
  StoreIndexRecord back = DecodeIndexRecord(EncodeIndexRecord(record));
  EXPECT_EQ(back.referenceId, "ab    ");
  EXPECT_EQ(back.shortDescription.size(), 54u);
  // Compared as encoded bytes because the texts come back padded: "ab" returns as "ab" and four
  // blanks, so the fields themselves differ.
  EXPECT_EQ(EncodeIndexRecord(back), EncodeIndexRecord(record));
  for (int k = 0; k < kDescriptionLines; ++k) EXPECT_EQ(back.lineNumbers[k], record.lineNumbers[k]);
  EXPECT_EQ(back.price, 12.5f);
  EXPECT_EQ(back.reserved1[1], 0xCD);
  EXPECT_EQ(back.reserved2[0], 0x12);
}

TEST(IndexRecord, DecodesAnyBytesAndShortInputAsZeros) {
  // Every byte value survives a round trip through the record.
  std::string bytes(82, '\0');
  // The odd step makes all 82 bytes differ modulo 256. The last four are 51 76 9B C0, an ordinary
  // float rather than a NaN.
  for (size_t i = 0; i < 82; ++i) bytes[i] = static_cast<char>(i * 37 + 11);
  EXPECT_EQ(EncodeIndexRecord(DecodeIndexRecord(bytes)), bytes);

  // Four bytes cover the reserved pair and two characters of the reference id. The rest of the id
  // decodes as NULs, not blanks, so the expected string needs its explicit length.
  StoreIndexRecord shortRecord = DecodeIndexRecord(std::string("\x01\x02XY", 4));
  EXPECT_EQ(shortRecord.referenceId, std::string("XY\0\0\0\0", 6));
  EXPECT_EQ(shortRecord.price, 0.0f);
  EXPECT_EQ(shortRecord.lineNumbers[6], 0);
}

TEST(IndexRecord, CutsTextsToTheirWidths) {
  StoreIndexRecord record;
  record.referenceId = "TOOLONG1";
  record.shortDescription = std::string(60, 'x');
  std::string bytes = EncodeIndexRecord(record);
  ASSERT_EQ(bytes.size(), 82u);
  EXPECT_EQ(bytes.substr(2, 6), "TOOLON");
  EXPECT_EQ(bytes.substr(8, 54), std::string(54, 'x'));
  // Offset 62 is the first line number's low byte; a description running past its 54 characters
  // would leave an 'x' here.
  EXPECT_EQ(At(bytes, 62), 0);
}

TEST(IndexRecord, MarkDeletedKeepsLinesAndPrice) {
  StoreIndexRecord record = SampleRecord();
  EXPECT_FALSE(IsDeletedProduct(record));
  MarkDeleted(record);
  EXPECT_TRUE(IsDeletedProduct(record));
  EXPECT_EQ(record.referenceId, "******");
  // The mark fills the whole width in memory, 9 characters and 45 blanks, before any encoding pads
  // it.
  EXPECT_EQ(record.shortDescription, "<Deleted>" + std::string(45, ' '));
  EXPECT_EQ(record.lineNumbers[4], 300);
  EXPECT_EQ(record.price, 12.5f);
  EXPECT_TRUE(IsDeletedProduct(DecodeIndexRecord(EncodeIndexRecord(record))));
}

TEST(DataLine, PadsAndCutsTo72) {
  EXPECT_EQ(DataLine(""), std::string(72, ' '));
  EXPECT_EQ(DataLine("Hand-blown glass"), "Hand-blown glass" + std::string(56, ' '));
  EXPECT_EQ(DataLine(std::string(80, 'z')), std::string(72, 'z'));
}

// A fresh machine working in a temporary directory of its own.
class StoreFilesOnDisk : public ::testing::Test {
 protected:
  void SetUp() override {
    // Process id and test name together keep tests running at the same time out of each other's
    // files.
    directory_ = testsupport::ScratchRoot() /
                 ("store_files_test_" + std::to_string(getpid()) + "_" +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(directory_);
    std::filesystem::create_directories(directory_);
    previous_ = std::filesystem::current_path();
    // Stores are opened by bare name, so their files land in the current directory. The old one is
    // saved first, for TearDown to restore.
    std::filesystem::current_path(directory_);
    pc::Settings settings;
    settings.display = "none";
    testsupport::BootTestMachine(settings);
  }
  void TearDown() override {
    // Also runs after a test that has closed the store itself, so closing twice has to be
    // harmless.
    StoreClose(store_);
    pc::FileCloseAll();
    std::filesystem::current_path(previous_);
    std::filesystem::remove_all(directory_);
  }
  void WriteHostFile(const std::string& name, size_t length) {
    // The temporary stream closes at the end of the statement, so the bytes are in the file before
    // a following StoreOpen looks at its length.
    std::ofstream(name, std::ios::binary) << std::string(length, ' ');
  }

  std::filesystem::path directory_, previous_;
  StoreFiles store_;
};

TEST_F(StoreFilesOnDisk, OpenCreatesMissingFilesEmpty) {
  StoreOpen("GIFTS", store_);
  EXPECT_TRUE(StoreIsOpen(store_));
  EXPECT_EQ(StoreProductCount(store_), 0);
  EXPECT_EQ(StoreLineCount(store_), 0);
  EXPECT_TRUE(StoreLengthsValid(store_));
  EXPECT_TRUE(std::filesystem::exists("GIFTS.IDX"));
  EXPECT_TRUE(std::filesystem::exists("GIFTS.DAT"));
  StoreClose(store_);
  EXPECT_FALSE(StoreIsOpen(store_));
}

TEST_F(StoreFilesOnDisk, WritesAndReadsRecordsByNumber) {
  StoreOpen("GIFTS", store_);
  StoreIndexRecord first = SampleRecord();
  StoreIndexRecord second;
  second.referenceId = "B00002";
  second.price = 31999.99f;
  StoreWriteProduct(store_, 1, first);
  StoreWriteProduct(store_, 2, second);
  StoreWriteLine(store_, 1, "first line");
  StoreWriteLine(store_, 2, "second line");
  // Two records each: 2 x 82 = 164 and 2 x 72 = 144.
  EXPECT_EQ(StoreIndexLength(store_), 164);
  EXPECT_EQ(StoreDataLength(store_), 144);
  EXPECT_EQ(StoreProductCount(store_), 2);
  EXPECT_EQ(StoreLineCount(store_), 2);

  // Reopened, the bytes on disk are what the encoder gave.
  StoreClose(store_);
  // The lower-case name must reach the files created as GIFTS, even where the host tells case
  // apart.
  StoreOpen("gifts", store_);
  EXPECT_EQ(EncodeIndexRecord(StoreReadProduct(store_, 1)), EncodeIndexRecord(first));
  EXPECT_EQ(StoreReadProduct(store_, 2).price, 31999.99f);
  EXPECT_EQ(StoreReadLine(store_, 2), DataLine("second line"));

  // Rewriting in place changes only that record.
  MarkDeleted(first);
  StoreWriteProduct(store_, 1, first);
  EXPECT_TRUE(IsDeletedProduct(StoreReadProduct(store_, 1)));
  EXPECT_EQ(StoreReadProduct(store_, 2).referenceId, "B00002");
  EXPECT_EQ(StoreProductCount(store_), 2);
}

TEST_F(StoreFilesOnDisk, LineNumbersOutsideTheDataFileGiveBlanks) {
  StoreOpen("GIFTS", store_);
  StoreWriteLine(store_, 1, "one");
  StoreWriteLine(store_, 2, "two");
  StoreIndexRecord record;
  // With two lines in the data file only 2 and 1 name a record; 3 is the first number past the
  // end. Each result stays in its own slot, so blanks are not closed up.
  int16_t lines[kDescriptionLines] = {2, 0, 3, -1, 1, 32767, -32768};
  std::copy(lines, lines + kDescriptionLines, record.lineNumbers);
  std::string shown[kDescriptionLines];
  StoreReadDescription(store_, record, shown);
  const std::string blank(72, ' ');
  EXPECT_EQ(shown[0], DataLine("two"));
  EXPECT_EQ(shown[1], blank);
  EXPECT_EQ(shown[2], blank);
  EXPECT_EQ(shown[3], blank);
  EXPECT_EQ(shown[4], DataLine("one"));
  EXPECT_EQ(shown[5], blank);
  EXPECT_EQ(shown[6], blank);
}

TEST_F(StoreFilesOnDisk, LengthsMustBeWholeRecords) {
  struct Case {
    size_t indexLength, dataLength;
    bool valid;
    long products;
  };
  // Products are whole records, rounded down even when the lengths are invalid: 100 / 82 gives 1
  // with 18 bytes over, 81 / 82 gives 0. Either file alone can fail the check, as 73 does with one
  // byte past a line.
  const Case cases[] = {
      {0, 0, true, 0},    {164, 0, true, 2},  {100, 0, false, 1},
      {82, 73, false, 1}, {82, 144, true, 1}, {81, 72, false, 0},
  };
  for (const Case& c : cases) {
    // Lets go of the previous case's files before they are rewritten; on the first pass nothing
    // has been opened yet.
    StoreClose(store_);
    WriteHostFile("DAMAGE.IDX", c.indexLength);
    WriteHostFile("DAMAGE.DAT", c.dataLength);
    StoreOpen("DAMAGE", store_);
    EXPECT_EQ(StoreLengthsValid(store_), c.valid) << c.indexLength << "/" << c.dataLength;
    EXPECT_EQ(StoreProductCount(store_), c.products) << c.indexLength;
  }
}

TEST_F(StoreFilesOnDisk, ProductsOfAStoreWithoutDataShowBlankLines) {
  StoreOpen("BARE", store_);
  StoreWriteProduct(store_, 1, StoreIndexRecord{});
  StoreWriteProduct(store_, 2, StoreIndexRecord{});
  EXPECT_EQ(StoreIndexLength(store_), 164);
  std::string shown[kDescriptionLines];
  // The data file exists but is empty, so a description must come back as blanks without a line
  // being read.
  StoreReadDescription(store_, StoreReadProduct(store_, 2), shown);
  for (const std::string& line : shown) EXPECT_EQ(line, std::string(72, ' '));
}

}  // namespace
