// What the editor tests share: a fresh machine and a fresh directory per
// test, keys typed from a script, the program's pauses watched on the
// machine (the screen as each begins, the speaker, their length on the
// manual clock), and store files written and read on the host.
#pragma once
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "pc/dos.h"
#include "pc/dos_files.h"
#include "store/store_files.h"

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

// One product of a store fixture: its record and its description lines as
// the data file should hold them (the record's line numbers name them).
struct FixtureStore {
  std::vector<StoreIndexRecord> products;
  std::vector<std::string> lines;  // data records 1, 2, ...
};

StoreIndexRecord Product(const std::string& referenceId, const std::string& shortDescription,
                         float price, std::initializer_list<int16_t> lineNumbers = {});

class EditorTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Boots the machine with these keys waiting to be typed (a PC_KEYS
  // script) and starts the editor's state afresh.
  void Boot(const std::string& keys = "");

  // Store files on the host, in the test's directory.
  void WriteStore(const std::string& name, const FixtureStore& store);
  FixtureStore ReadStore(const std::string& name);
  void WriteFile(const std::string& name, const std::string& bytes);
  std::string ReadFile(const std::string& name);
  bool FileThere(const std::string& name);

  // Opens a store in the editor as the O command would.
  void OpenInEditor(const std::string& name);

  // Runs the editor's main routine until the program ends; gives the exit
  // code.
  int RunEditorProgram(const std::string& commandTail);

  std::filesystem::path directory;
  std::filesystem::path previousDirectory;
};

// A pause of the editor: its length in seconds of the clock, the screen
// rows (CP437) as it began and whether the speaker sounded.
struct PauseSeen {
  double seconds = 0;
  std::vector<std::string> rows;  // rows 1 to 25 at index 0 to 24
  bool speakerOn = false;
};
// Every pause since Boot, as the machine showed it (the program has
// stopped running: a pause still open ends now).
const std::vector<PauseSeen>& PausesSeen();

// The text of a screen row now (1-based), and its characters first..last.
std::string Row(int row);
std::string Cells(int row, int first, int last);
// The text as the screen shows it: padded or cut to `width`.
std::string Padded(const std::string& text, size_t width);
