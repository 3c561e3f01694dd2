// What the tests of the editor and of the catalogue tools share: a fresh
// machine and a fresh directory per test, store files written and read on
// the host, and a failure at each kind of file step.
#pragma once
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <string>
#include <vector>

#include "pc/dos.h"
#include "pc/dos_files.h"
#include "pc/machine.h"
#include "store/store_files.h"
#include "tests/scratch_root.h"
#include "tests/test_machine.h"

using namespace store;

// A failure at each kind of file step, with the DOS error it gives, for the
// tests that a rewrite of the store leaves it whole whatever fails.
struct FileStepFault {
  pc::FileFault kind;
  int error;
  const char* name;
};
inline constexpr FileStepFault kEveryFileStepFault[] = {
    {pc::FileFault::Open, pc::kDosAccessDenied, "open"},
    {pc::FileFault::Read, pc::kDosAccessDenied, "read"},
    {pc::FileFault::Write, pc::kDosDiskFull, "write on a full disk"},
    {pc::FileFault::Flush, pc::kDosDiskFull, "flush"},
    {pc::FileFault::Rename, pc::kDosAccessDenied, "rename"},
    {pc::FileFault::Delete, pc::kDosAccessDenied, "delete"},
    {pc::FileFault::DirectoryFlush, pc::kDosDiskFull, "directory flush"},
};

// The text as the screen shows it: padded or cut to `width`.
inline std::string Padded(const std::string& text, size_t width) {
  std::string padded = text.substr(0, width);
  padded.resize(width, ' ');
  return padded;
}

// One product of a store fixture: its record and its description lines as
// the data file should hold them (the record's line numbers name them).
struct FixtureStore {
  std::vector<StoreIndexRecord> products;
  std::vector<std::string> lines;  // data records 1, 2, ...
};

inline StoreIndexRecord Product(const std::string& referenceId, const std::string& shortDescription,
                                float price, std::initializer_list<int16_t> lineNumbers = {}) {
  StoreIndexRecord record;
  record.referenceId = Padded(referenceId, kReferenceIdLength);
  record.shortDescription = Padded(shortDescription, kShortDescriptionLength);
  record.price = price;
  int k = 0;
  for (int16_t number : lineNumbers) record.lineNumbers[k++] = number;
  return record;
}

// Both files of store `name` in `folder`, holding `store` as it stands.
inline void WriteStoreFiles(const std::filesystem::path& folder, const std::string& name,
                            const FixtureStore& store) {
  std::string index, data;
  for (const StoreIndexRecord& product : store.products) index += EncodeIndexRecord(product);
  for (const std::string& line : store.lines) data += DataLine(line);
  std::ofstream(folder / (name + ".IDX"), std::ios::binary | std::ios::trunc) << index;
  std::ofstream(folder / (name + ".DAT"), std::ios::binary | std::ios::trunc) << data;
}

class StoreFolderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    previousDirectory = std::filesystem::current_path();
    directory = testsupport::MakeScratchDirectory("shopedit-test");
    ASSERT_FALSE(directory.empty());
    std::filesystem::current_path(directory);
    Boot();
  }
  void TearDown() override {
    pc::FileCloseAll();
    std::filesystem::current_path(previousDirectory);
    std::filesystem::remove_all(directory);
  }

  // Boots the machine, without a display, with these keys waiting to be
  // typed (a PC_KEYS script).
  virtual void Boot(const std::string& keys = "") {
    pc::Settings settings;
    settings.display = "none";
    settings.keys = keys;
    testsupport::BootTestMachine(settings);
  }

  // Store files on the host, in the test's directory.
  void WriteStore(const std::string& name, const FixtureStore& store) {
    WriteStoreFiles(directory, name, store);
  }
  FixtureStore ReadStore(const std::string& name) {
    FixtureStore store;
    std::string index = ReadFile(name + ".IDX"), data = ReadFile(name + ".DAT");
    EXPECT_EQ(index.size() % kIndexRecordLength, 0u) << name;
    EXPECT_EQ(data.size() % kDataRecordLength, 0u) << name;
    for (size_t at = 0; at + kIndexRecordLength <= index.size(); at += kIndexRecordLength)
      store.products.push_back(DecodeIndexRecord(index.substr(at, kIndexRecordLength)));
    for (size_t at = 0; at + kDataRecordLength <= data.size(); at += kDataRecordLength)
      store.lines.push_back(data.substr(at, kDataRecordLength));
    return store;
  }
  void WriteFile(const std::string& name, const std::string& bytes) {
    std::ofstream out(directory / name, std::ios::binary | std::ios::trunc);
    out << bytes;
  }
  std::string ReadFile(const std::string& name) {
    std::ifstream in(directory / name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  bool FileThere(const std::string& name) { return std::filesystem::exists(directory / name); }

  std::filesystem::path directory;
  std::filesystem::path previousDirectory;
};
