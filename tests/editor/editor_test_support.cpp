// The editor tests' shared fixture and helpers.
#include "editor_test_support.h"

#include <unistd.h>

#include <fstream>
#include <iterator>

#include "editor/editor_screen.h"
#include "editor/editor_state.h"
#include "editor/field_input.h"
#include "editor/screen_text.h"
#include "editor/store_selection.h"
#include "pc/clock.h"
#include "pc/dos.h"
#include "pc/machine.h"
#include "pc/ports.h"

using namespace editor;

std::vector<PauseSeen> pausesSeen;

namespace {

constexpr double kClockStep = 1.0 / 64;  // exact in binary: waits add up without drift

void StepClock(double elapsed) {
  if (elapsed == 0) {
    PauseSeen pause;
    for (int row = 1; row <= 25; ++row) pause.rows.push_back(EditorRowText(row));
    pausesSeen.push_back(pause);
  }
  pausesSeen.back().speakerOn = (pc::inp(0x61) & 3) == 3;
  pc::AdvanceClock(kClockStep);
  pausesSeen.back().seconds = elapsed + kClockStep;
}

}  // namespace

StoreIndexRecord Product(const std::string& referenceId, const std::string& shortDescription,
                         float price, std::initializer_list<int16_t> lineNumbers) {
  StoreIndexRecord record;
  record.referenceId = Padded(referenceId, kReferenceIdLength);
  record.shortDescription = Padded(shortDescription, kShortDescriptionLength);
  record.price = price;
  int k = 0;
  for (int16_t number : lineNumbers) record.lineNumbers[k++] = number;
  return record;
}

void EditorTest::SetUp() {
  previousDirectory = std::filesystem::current_path();
  std::string pattern = (std::filesystem::temp_directory_path() / "shopedit-test-XXXXXX").string();
  ASSERT_NE(mkdtemp(pattern.data()), nullptr);
  directory = pattern;
  std::filesystem::current_path(directory);
  Boot();
}

void EditorTest::TearDown() {
  editor::ResetState();
  editorWaitStep = [](double) {};
  std::filesystem::current_path(previousDirectory);
  std::filesystem::remove_all(directory);
}

void EditorTest::Boot(const std::string& keys) {
  pc::Settings settings;
  settings.display = "none";
  settings.keys = keys;
  pc::BootForTest(settings);
  editor::ResetState();
  editorWaitStep = StepClock;
  pausesSeen.clear();
}

void EditorTest::WriteFile(const std::string& name, const std::string& bytes) {
  std::ofstream out(directory / name, std::ios::binary | std::ios::trunc);
  out << bytes;
}

std::string EditorTest::ReadFile(const std::string& name) {
  std::ifstream in(directory / name, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

bool EditorTest::FileThere(const std::string& name) {
  return std::filesystem::exists(directory / name);
}

void EditorTest::WriteStore(const std::string& name, const FixtureStore& store) {
  std::string index, data;
  for (const StoreIndexRecord& product : store.products) index += EncodeIndexRecord(product);
  for (const std::string& line : store.lines) data += DataLine(line);
  WriteFile(name + ".IDX", index);
  WriteFile(name + ".DAT", data);
}

FixtureStore EditorTest::ReadStore(const std::string& name) {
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

void EditorTest::OpenInEditor(const std::string& name) {
  editorState.currentStore = name;
  editorState.currentProduct = 1;
  OpenStore();
  ASSERT_EQ(editorState.currentStore, name);
}

int EditorTest::RunEditorProgram(const std::string& commandTail) {
  try {
    RunEditor(commandTail);
  } catch (const pc::ProgramEnd& end) {
    return end.code;
  }
  ADD_FAILURE() << "the editor returned without ending the program";
  return -1;
}

std::string Row(int row) {
  return EditorRowText(row);
}
std::string Cells(int row, int first, int last) {
  return EditorRowText(row, first, last);
}

std::string Padded(const std::string& text, size_t width) {
  std::string padded = text.substr(0, width);
  padded.resize(width, ' ');
  return padded;
}
