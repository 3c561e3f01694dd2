// DOS files: case-blind names, text reading, records past the end, handles,
// DOS error codes, the directory search, delete and rename, and the
// crash-safe replacements under injected faults.
#include "pc/dos_files.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <thread>
#include <vector>

#include "pc/devices.h"
#include "pc/dos.h"
#include "tests/scratch_root.h"

namespace {

namespace fs = std::filesystem;
using pc::FileMode;

// Each test runs in a fresh current directory.
class DosFiles : public ::testing::Test {
 protected:
  // The old directory is noted before the change so that TearDown can go back to it. An empty
  // scratch name stops the set-up before any test could write into the directory it was started
  // from.
  void SetUp() override {
    home_ = fs::current_path();
    dir_ = testsupport::MakeScratchDirectory("dos_files");
    ASSERT_FALSE(dir_.empty());
    fs::current_path(dir_);
    pc::FilesReset();
  }
  void TearDown() override {
    // Closes what a failed test left open and drops a fault it never used up, which would
    // otherwise hit the next test.
    pc::FilesReset();
    fs::current_path(home_);
    // Gives the owner's rights back in case a test took them from the directory, since removing
    // its entries needs them.
    fs::permissions(dir_, fs::perms::owner_all, fs::perm_options::add);
    fs::remove_all(dir_);
  }

  // Writes past the DOS layer, with the name taken exactly as spelled. The stream is a temporary
  // that closes at the end of the statement, so the bytes are in the file on return.
  static void Put(const std::string& hostName, const std::string& bytes) {
    std::ofstream(hostName, std::ios::binary) << bytes;
  }
  // Reads past the DOS layer too. A missing file gives an empty string, just as an empty one does;
  // a pipe is read until its writer closes it.
  static std::string Get(const std::string& hostName) {
    std::ifstream in(hostName, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
  }
  // The entries of the current directory, sorted.
  static std::vector<std::string> Entries(const std::string& dir = ".") {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir)) {
      names.push_back(entry.path().filename().string());
    }
    // The system lists entries in no fixed order. Sorting by bytes puts capitals first, so
    // "DOOR.SYS" comes before "board".
    std::sort(names.begin(), names.end());
    return names;
  }
  // Goes through the DOS name lookup, but in binary mode, so that line ends and Ctrl-Z come back
  // as plain bytes.
  static std::string ReadAll(const std::string& dosName) {
    int handle = pc::FileOpen(dosName, FileMode::Binary);
    std::string bytes = pc::FileReadAt(handle, 0, pc::FileLength(handle));
    pc::FileClose(handle);
    return bytes;
  }

  fs::path home_;
  std::string dir_;
};

// The DOS error a call throws, or 0.
int DosErrorOf(const std::function<void()>& call) {
  // Only a DosError is turned into a code. Any other exception passes through and fails the test.
  try {
    call();
  } catch (const pc::DosError& error) {
    return error.code;
  }
  return 0;
}

std::string Backslashed(std::string path) {
  std::replace(path.begin(), path.end(), '/', '\\');
  return path;
}

// ---------------------------------------------------------------------------
// Names

TEST_F(DosFiles, NamesMatchWithoutRegardToCase) {
  // The directory is in mixed case as well, because each part of a path has to match without
  // regard to case, not just the last.
  fs::create_directory("Pcb");
  struct Case {
    std::string hostName, dosName;
  } cases[] = {
      {"ORDER.INF", "order.inf"},
      {"BOOKS.IDX", "Books.Idx"},
      {"Welcome", "WELCOME"},
      {"Pcb/PCBOARD.SYS", "pcb\\pcboard.sys"},
      {"Pcb/DOOR.SYS", "PCB/door.sys"},
      {"CONFIG.CFG", "C:config.cfg"},
      {"Pcb/CALLINFO.BBS", "c:" + Backslashed(dir_) + "\\PCB\\callinfo.bbs"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.dosName);
    // The contents name the file, so reaching a wrong one shows up in the comparison.
    Put(c.hostName, "from " + c.hostName);
    EXPECT_EQ(ReadAll(c.dosName), "from " + c.hostName);
    EXPECT_EQ(pc::FindFirst(c.dosName, 0), 0);
  }
}

TEST_F(DosFiles, NewFileKeepsTheProgramsSpellingAndLaterSpellingsReachIt) {
  int handle = pc::FileOpen("Tmp!!!", FileMode::Output);
  pc::FileWrite(handle, "first");
  pc::FileClose(handle);
  handle = pc::FileOpen("Books.Idx", FileMode::Random, 82);
  pc::FileClose(handle);
  handle = pc::FileOpen("TMP!!!", FileMode::Append);
  pc::FileWrite(handle, " second");
  pc::FileClose(handle);
  // Two entries and not three: appending to "TMP!!!" reached "Tmp!!!" instead of creating a second
  // file.
  EXPECT_EQ(Entries(), (std::vector<std::string>{"Books.Idx", "Tmp!!!"}));
  EXPECT_EQ(Get("Tmp!!!"), "first second");
}

TEST_F(DosFiles, SeveralSpellingsOnDiskTakeTheFirstInByteOrder) {
  Put("order.inf", "lower");
  Put("Order.Inf", "mixed");
  Put("ORDER.INF", "upper");
  // Capitals come first in byte order, so "ORDER.INF" wins even when the program asks for exactly
  // "order.inf": an exact match gets no preference.
  for (const char* name : {"order.inf", "Order.Inf", "ORDER.INF", "oRDER.iNF"}) {
    EXPECT_EQ(ReadAll(name), "upper") << name;
    EXPECT_EQ(pc::HostPath(name), "ORDER.INF") << name;
  }
  fs::remove("ORDER.INF");
  for (const char* name : {"order.inf", "ORDER.INF"})
    EXPECT_EQ(pc::HostPath(name), "Order.Inf") << name;
}

TEST_F(DosFiles, FindFirstLooksPastASpellingTheMaskRefuses) {
  // The directory "NOTES" comes before the file "notes" in byte order, but mask 0 refuses
  // directories, so the search must go on to the next spelling instead of giving up.
  fs::create_directory("NOTES");
  Put("notes", "a file");
  EXPECT_EQ(pc::FindFirst("Notes", 0x00), 0);
  EXPECT_EQ(pc::FindFirst("NOTES", 0x00), 0);
  fs::remove("notes");
  // With only the directory left the answer is 18 and not 2: the name exists, but the mask refuses
  // it.
  EXPECT_EQ(pc::FindFirst("Notes", 0x00), 18);
}

// ---------------------------------------------------------------------------
// Text files

TEST_F(DosFiles, TextLinesEndAtCrLfOrLfAndTheFileAtCtrlZ) {
  std::string longLine(40000, 'x');
  // The 16383 characters and the CR fill the first 16384 bytes, and the LF is the first byte after
  // them.
  std::string chunkEdge(16383, 'y');  // its CR and LF straddle a read
  struct Case {
    const char* what;
    std::string bytes;
    std::vector<std::string> lines;
  } cases[] = {
      {"CR LF", "one\r\ntwo\r\n", {"one", "two"}},
      {"LF", "one\ntwo\n", {"one", "two"}},
      {"no last line end", "one\r\ntwo", {"one", "two"}},
      {"CR at the very end", "one\r\ntwo\r", {"one", "two"}},
      {"Ctrl-Z after the last line", "one\r\ntwo\r\n\x1A", {"one", "two"}},
      {"Ctrl-Z ends the file", "one\r\ntwo\x1Athree\r\n", {"one", "two"}},
      {"Ctrl-Z first", "\x1A\r\nhidden\r\n", {}},
      {"empty file", "", {}},
      {"empty lines", "\r\n\n\r\n", {"", "", ""}},
      {"CR inside a line", "a\rb\r\n", {"a\rb"}},
      {"long line", longLine + "\r\nend", {longLine, "end"}},
      {"line end across reads", chunkEdge + "\r\nnext\r\n", {chunkEdge, "next"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Put("TEXT.TXT", c.bytes);
    int handle = pc::FileOpen("text.txt", FileMode::Input, 128, true);
    std::vector<std::string> lines;
    std::string line;
    // The end has to be reported at a Ctrl-Z and after the last line end too. Otherwise the file
    // that starts with Ctrl-Z would enter the loop and "two\r\n" would be followed by an empty
    // line.
    while (!pc::FileAtEnd(handle)) {
      ASSERT_TRUE(pc::FileReadLine(handle, line));
      lines.push_back(line);
      // Stops a reader that never reports the end: one line more than expected is let through for
      // the comparison below, a second one fails at once.
      ASSERT_LE(lines.size(), c.lines.size() + 1);
    }
    // Reading on at the end returns false; it does not throw.
    EXPECT_FALSE(pc::FileReadLine(handle, line));
    EXPECT_EQ(lines, c.lines);
    pc::FileClose(handle);
  }
}

TEST_F(DosFiles, OutputTruncatesAppendAddsAndWritesGoStraightToTheFile) {
  Put("LOG.TXT", "old contents");
  int handle = pc::FileOpen("log.txt", FileMode::Output);
  EXPECT_EQ(pc::FileLength(handle), 0);
  pc::FileWrite(handle, "line 1\r\n");
  EXPECT_EQ(Get("LOG.TXT"), "line 1\r\n");  // before any close or flush
  pc::FileClose(handle);
  handle = pc::FileOpen("Log.Txt", FileMode::Append);
  pc::FileWrite(handle, "line 2\r\n");
  EXPECT_EQ(pc::FileLength(handle), 16);
  pc::FileFlush(handle);
  pc::FileClose(handle);
  EXPECT_EQ(Get("LOG.TXT"), "line 1\r\nline 2\r\n");

  handle = pc::FileOpen("NEW.TXT", FileMode::Append);  // created when missing
  pc::FileWrite(handle, "x");
  pc::FileClose(handle);
  EXPECT_EQ(Get("NEW.TXT"), "x");
}

// ---------------------------------------------------------------------------
// Random and binary files

TEST_F(DosFiles, RandomRecordsCountFromOneAndReadAsZerosPastTheEnd) {
  int handle = pc::FileOpen("Books.Idx", FileMode::Random, 82);  // created
  EXPECT_EQ(pc::FileLength(handle), 0);
  std::string zeros(82, '\0');
  EXPECT_EQ(pc::FileReadRecord(handle, 1), zeros);

  std::string third(82, 'C');
  // Record 3 starts at 2 * 82 = 164 and ends at 246. Records 1 and 2 were never written and lie in
  // the gap, which reads as zeros.
  pc::FileWriteRecord(handle, 3, third);  // past the end: the file grows
  EXPECT_EQ(pc::FileLength(handle), 246);
  EXPECT_EQ(pc::FileReadRecord(handle, 1), zeros);
  EXPECT_EQ(pc::FileReadRecord(handle, 3), third);
  EXPECT_EQ(pc::FileReadRecord(handle, 4), zeros);
  // This position is about 9 * 10^13 and does not fit in 32 bits, so the offset must be worked out
  // in a wider type.
  EXPECT_EQ(pc::FileReadRecord(handle, 1L << 40), zeros);

  pc::FileWriteRecord(handle, 1, "short");  // filled up to a whole record
  EXPECT_EQ(pc::FileReadRecord(handle, 1), "short" + std::string(77, '\0'));
  EXPECT_EQ(pc::FileLength(handle), 246);
  pc::FileClose(handle);
  // The 77 zeros fill up record 1 and the 82 after them are the untouched record 2.
  EXPECT_EQ(Get("Books.Idx"), "short" + std::string(77 + 82, '\0') + third);

  Put("ODD.DAT", std::string(100, 'd'));  // a short last record
  handle = pc::FileOpen("odd.dat", FileMode::Random, 72);
  // Record 2 starts at byte 72, so the file holds 28 bytes of it; the other 44 are filled with
  // zeros.
  EXPECT_EQ(pc::FileReadRecord(handle, 2), std::string(28, 'd') + std::string(44, '\0'));
}

TEST_F(DosFiles, BadRecordsAndPositionsAreInvalidParameters) {
  int handle = pc::FileOpen("R.DAT", FileMode::Random, 10);
  int binary = pc::FileOpen("B.DAT", FileMode::Binary);
  // Records count from 1, positions and byte counts may not be negative, and a record length runs
  // from 1 to 32767. Text shorter than the record is filled up, but longer text is refused, not
  // cut.
  std::function<void()> calls[] = {
      [&] { pc::FileReadRecord(handle, 0); },
      [&] { pc::FileWriteRecord(handle, -1, "x"); },
      [&] { pc::FileWriteRecord(handle, 1, std::string(11, 'x')); },
      [&] { pc::FileReadAt(binary, -1, 1); },
      [&] { pc::FileReadAt(binary, 0, -1); },
      [&] { pc::FileWriteAt(binary, -5, "x"); },
      [&] { pc::FileOpen("Z.DAT", FileMode::Random, 0); },
      [&] { pc::FileOpen("Z.DAT", FileMode::Random, 32768); },
  };
  for (auto& call : calls) EXPECT_EQ(DosErrorOf(call), pc::kDosInvalidParameter);
  // The refused writes must not have made the file grow.
  EXPECT_EQ(pc::FileLength(handle), 0);
}

TEST_F(DosFiles, BinaryPositionsCountFromZeroAndReadsStopAtTheEnd) {
  Put("LK40.BSV", "0123456789");
  int handle = pc::FileOpen("lk40.bsv", FileMode::Binary);
  EXPECT_EQ(pc::FileReadAt(handle, 2, 3), "234");
  // Five bytes are asked for and two are left. Unlike a record, a binary read is not filled up
  // with zeros.
  EXPECT_EQ(pc::FileReadAt(handle, 8, 5), "89");
  EXPECT_EQ(pc::FileReadAt(handle, 10, 5), "");
  // The file ends at 10, so bytes 10 and 11 become zeros between the old contents and the new.
  pc::FileWriteAt(handle, 12, "AB");
  EXPECT_EQ(pc::FileLength(handle), 14);
  EXPECT_EQ(pc::FileReadAt(handle, 9, 5), std::string("9\0\0AB", 5));
  // A write without a position goes to the end, here byte 14, wherever the last read or write was.
  pc::FileWrite(handle, "!");  // at the end
  pc::FileClose(handle);
  EXPECT_EQ(Get("LK40.BSV"), std::string("0123456789\0\0AB!", 15));
}

TEST_F(DosFiles, EveryHandleOnAFileSeesTheLengthThisProgramGaveIt) {
  int writer = pc::FileOpen("STORE.IDX", FileMode::Random, 82);
  int reader = pc::FileOpen("store.idx", FileMode::Random, 82);
  pc::FileWriteRecord(writer, 2, std::string(82, 'p'));
  // The reader was opened while the file was empty. A length kept in each handle would still say 0
  // here instead of 2 * 82.
  EXPECT_EQ(pc::FileLength(reader), 164);
  EXPECT_EQ(pc::FileReadRecord(reader, 2), std::string(82, 'p'));
  int truncating = pc::FileOpen("Store.Idx", FileMode::Output);
  // Truncation has to reach the other handles as well: record 2 now lies past the end and reads as
  // zeros, not as the old bytes.
  EXPECT_EQ(pc::FileLength(reader), 0);
  EXPECT_EQ(pc::FileReadRecord(reader, 2), std::string(82, '\0'));
  pc::FileClose(truncating);
}

TEST_F(DosFiles, ReadOnlyFilesOpenForRandomReadingButRefuseWrites) {
  Put("LOCKED.IDX", std::string(82, 'L'));
  fs::permissions("LOCKED.IDX", fs::perms::owner_read | fs::perms::group_read);
  // The file may not be written, yet opening it for random access succeeds; the refusal comes only
  // with the first write.
  int handle = pc::FileOpen("locked.idx", FileMode::Random, 82);
  EXPECT_EQ(pc::FileReadRecord(handle, 1), std::string(82, 'L'));
  EXPECT_EQ(DosErrorOf([&] { pc::FileWriteRecord(handle, 1, "x"); }), pc::kDosAccessDenied);
  EXPECT_EQ(DosErrorOf([] { pc::FileOpen("LOCKED.IDX", FileMode::Output); }), pc::kDosAccessDenied);
  // POSIX lets a read-only file be removed when its directory can be written, so the DOS rule has
  // to be enforced by FileDelete itself.
  EXPECT_EQ(DosErrorOf([] { pc::FileDelete("locked.idx"); }), pc::kDosAccessDenied);
  EXPECT_EQ(Get("LOCKED.IDX"), std::string(82, 'L'));
}

// ---------------------------------------------------------------------------
// Handles and errors

TEST_F(DosFiles, HandlesStartAtOneAndTheLowestFreeOneIsReused) {
  EXPECT_EQ(pc::FileOpen("A", FileMode::Output), 1);
  EXPECT_EQ(pc::FileOpen("B", FileMode::Output), 2);
  EXPECT_EQ(pc::FileOpen("C", FileMode::Output), 3);
  pc::FileClose(2);
  EXPECT_FALSE(pc::FileIsOpen(2));
  // Handle 2 is free again and is taken before 4.
  EXPECT_EQ(pc::FileOpen("D", FileMode::Output), 2);
  pc::FileCloseAll();
  EXPECT_FALSE(pc::FileIsOpen(1));
  EXPECT_EQ(pc::FileOpen("A", FileMode::Input), 1);
}

TEST_F(DosFiles, ABadHandleOrAWrongModeIsADosError) {
  // Opening for output and closing creates the file, since opening for input needs one that
  // exists.
  int input = pc::FileOpen("IN.TXT", FileMode::Output);
  pc::FileClose(input);
  input = pc::FileOpen("IN.TXT", FileMode::Input);
  int output = pc::FileOpen("OUT.TXT", FileMode::Output);
  std::string line;
  // A handle that is not open is a bad handle, whatever its number. An open one used against its
  // mode is an access error, so the two can be told apart.
  struct Case {
    const char* what;
    std::function<void()> call;
    int code;
  } cases[] = {
      {"close a closed handle", [] { pc::FileClose(7); }, pc::kDosBadHandle},
      {"handle 0", [] { pc::FileLength(0); }, pc::kDosBadHandle},
      {"negative handle", [&] { pc::FileReadLine(-1, line); }, pc::kDosBadHandle},
      {"write a text input", [&] { pc::FileWrite(input, "x"); }, pc::kDosAccessDenied},
      {"read an output", [&] { pc::FileReadLine(output, line); }, pc::kDosAccessDenied},
      {"record of a text file", [&] { pc::FileReadRecord(output, 1); }, pc::kDosAccessDenied},
  };
  for (const Case& c : cases) EXPECT_EQ(DosErrorOf(c.call), c.code) << c.what;
}

TEST_F(DosFiles, FailingOpensGiveTheDosErrorAndTheName) {
  fs::create_directory("SUB");
  Put("PLAIN.TXT", "p");
  // A missing last name in an existing directory is a file not found; a missing directory before
  // it is a path not found, and so is a plain file used as a directory. Opening a directory itself
  // is denied.
  struct Case {
    std::string name;
    FileMode mode;
    int code;
  } cases[] = {
      {"MISSING.TXT", FileMode::Input, pc::kDosFileNotFound},
      {"sub\\MISSING.TXT", FileMode::Input, pc::kDosFileNotFound},
      {"NODIR\\X.TXT", FileMode::Input, pc::kDosPathNotFound},
      {"NODIR\\X.TXT", FileMode::Output, pc::kDosPathNotFound},
      {"\\no_such_dir_anywhere\\X.IDX", FileMode::Random, pc::kDosPathNotFound},
      {"PLAIN.TXT\\X", FileMode::Output, pc::kDosPathNotFound},
      {"SUB", FileMode::Input, pc::kDosAccessDenied},
      {"sub", FileMode::Random, pc::kDosAccessDenied},
      {"", FileMode::Input, pc::kDosFileNotFound},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    try {
      pc::FileOpen(c.name, c.mode, 82);
      ADD_FAILURE() << "opened";
    } catch (const pc::DosError& error) {
      EXPECT_EQ(error.code, c.code);
      // The error carries the name as the program gave it, with its own case and backslashes, not
      // the name looked up on the disk.
      EXPECT_EQ(error.file, c.name);
      EXPECT_NE(pc::DosErrorMessage(error).find(std::to_string(c.code)), std::string::npos);
    }
  }
  // No failed open may leave a new file behind, not even one for output.
  EXPECT_EQ(Entries(), (std::vector<std::string>{"PLAIN.TXT", "SUB"}));
}

TEST_F(DosFiles, AFullDiskIsAnErrorNeverSilent) {
  // Linux lets this device be opened but fails each write to it for lack of space, so the error
  // has to come out of FileWrite.
  int handle = pc::FileOpen("/dev/full", FileMode::Output);
  EXPECT_EQ(DosErrorOf([&] { pc::FileWrite(handle, "lost?"); }), pc::kDosDiskFull);
}

TEST(DosErrorMessage, NamesTheErrorAndTheFile) {
  EXPECT_EQ(pc::DosErrorMessage(pc::DosError(2, "ORDER.INF")),
            "File not found (DOS error 2): ORDER.INF");
  // Without a file name the colon is left out too.
  EXPECT_EQ(pc::DosErrorMessage(pc::DosError(6, "")), "Invalid handle (DOS error 6)");
  EXPECT_STREQ(pc::DosError(39, "X").what(), "Disk full (DOS error 39): X");
}

// ---------------------------------------------------------------------------
// Directory search

TEST_F(DosFiles, FindFirstCountsHiddenAndDirectoryEntriesByTheMask) {
  Put("FILE.TXT", "f");
  Put(".hidden", "h");
  fs::create_directory("Sub");
  Put("Sub/INNER.DAT", "i");
  // Mask bit 0x02 admits hidden entries, here names with a leading dot, and 0x10 admits
  // directories. A plain name that does not exist gives 2 and a missing directory 3; a name the
  // mask refuses, or a pattern without a match, gives 18. So "S*" with mask 0 gives 18, as only
  // the directory "Sub" matches it.
  struct Case {
    const char* name;
    uint8_t attributes;
    int result;
  } cases[] = {
      {"file.txt", 0x00, 0},   {"FILE.TXT", 0xFF, 0}, {".hidden", 0x00, 18},
      {".HIDDEN", 0x02, 0},    {".hidden", 0xFF, 0},  {"SUB", 0x00, 18},
      {"sub", 0x10, 0},        {"sub", 0xFF, 0},      {"sub\\inner.dat", 0x00, 0},
      {"NONE.TXT", 0xFF, 2},   {"NODIR\\X", 0xFF, 3}, {"FILE.TXT\\X", 0xFF, 3},
      {"*.txt", 0x00, 0},      {"F?LE.*", 0x00, 0},   {"*.XYZ", 0xFF, 18},
      {"S*", 0x00, 18},        {"*.*", 0x00, 0},      {"sub\\*.*", 0x00, 0},
      {"C:FILE.TXT", 0x00, 0}, {"sub\\..", 0x10, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(pc::FindFirst(c.name, c.attributes), c.result)
        << c.name << " attributes " << int(c.attributes);
  }
  // An absolute path with forward slashes is understood as well.
  EXPECT_EQ(pc::FindFirst(dir_ + "/sub/INNER.DAT", 0), 0);
}

// ---------------------------------------------------------------------------
// Delete and rename

TEST_F(DosFiles, DeleteFindsTheFileWithoutRegardToCase) {
  Put("LK40.BSV", "screen");
  fs::create_directory("DIR");
  pc::FileDelete("lk40.bsv");
  EXPECT_EQ(Entries(), (std::vector<std::string>{"DIR"}));
  EXPECT_EQ(DosErrorOf([] { pc::FileDelete("LK40.BSV"); }), pc::kDosFileNotFound);
  EXPECT_EQ(DosErrorOf([] { pc::FileDelete("NODIR\\LK40.BSV"); }), pc::kDosPathNotFound);
  // A directory is found but not deleted, so the error is a refusal and not a missing file.
  EXPECT_EQ(DosErrorOf([] { pc::FileDelete("dir"); }), pc::kDosAccessDenied);
}

// ---------------------------------------------------------------------------
// Crash-safe replacement

TEST_F(DosFiles, ReplacePutsTheSourceInPlaceOfTheTargetUnderItsSpelling) {
  Put("BOOKS.IDX", "old index");
  Put("Tmp!!!", "sorted index");
  pc::FileReplace("TMP!!!", "Books.Idx");
  // The source is gone and the target keeps the spelling it had on the disk, not the "Books.Idx"
  // it was asked for with.
  EXPECT_EQ(Entries(), (std::vector<std::string>{"BOOKS.IDX"}));
  EXPECT_EQ(Get("BOOKS.IDX"), "sorted index");

  Put("Tmp!!!", "first data");
  // With nothing on the disk to take a spelling from, the program's own is used.
  pc::FileReplace("Tmp!!!", "Books.Dat");  // no target yet
  EXPECT_EQ(Get("Books.Dat"), "first data");
  // The replacement above used up the source, so there is nothing left to move.
  EXPECT_EQ(DosErrorOf([] { pc::FileReplace("Tmp!!!", "BOOKS.IDX"); }), pc::kDosFileNotFound);
}

TEST_F(DosFiles, ReplaceUnderAFaultLeavesTheOldTarget) {
  // Both steps come before the target changes, so a failure in either must leave both files whole
  // and the replacement can be tried again.
  for (pc::FileFault fault : {pc::FileFault::Flush, pc::FileFault::Rename}) {
    Put("BOOKS.IDX", "old index");
    Put("Tmp!!!", "sorted index");
    pc::InjectFileFault(fault, pc::kDosDiskFull);
    EXPECT_EQ(DosErrorOf([] { pc::FileReplace("Tmp!!!", "BOOKS.IDX"); }), pc::kDosDiskFull);
    EXPECT_EQ(Get("BOOKS.IDX"), "old index");
    EXPECT_EQ(Get("Tmp!!!"), "sorted index");
  }
}

TEST_F(DosFiles, WriteWholeReplacesTheFileAndKeepsItsSpelling) {
  Put("DOOR.SYS", "old drop file");
  // The drive prefix is dropped and the existing spelling kept, so no second "door.sys" appears.
  pc::FileWriteWhole("C:door.sys", "new drop file\r\n");
  pc::FileWriteWhole("Callinfo.Bbs", "created");
  EXPECT_EQ(Entries(), (std::vector<std::string>{"Callinfo.Bbs", "DOOR.SYS"}));
  EXPECT_EQ(Get("DOOR.SYS"), "new drop file\r\n");
  EXPECT_EQ(DosErrorOf([] { pc::FileWriteWhole("NODIR\\DOOR.SYS", "x"); }), pc::kDosPathNotFound);
}

TEST_F(DosFiles, WriteWholeUnderAFaultLeavesTheOldFileAndNothingBesideIt) {
  for (pc::FileFault fault :
       {pc::FileFault::Open, pc::FileFault::Write, pc::FileFault::Flush, pc::FileFault::Rename}) {
    SCOPED_TRACE(static_cast<int>(fault));
    Put("DOOR.SYS", "old drop file");
    pc::InjectFileFault(fault, pc::kDosDiskFull);
    EXPECT_EQ(DosErrorOf([] { pc::FileWriteWhole("door.sys", "new drop file"); }),
              pc::kDosDiskFull);
    EXPECT_EQ(Get("DOOR.SYS"), "old drop file");
    // A new file begun before the failing step must be gone again, whichever step it was.
    EXPECT_EQ(Entries(), (std::vector<std::string>{"DOOR.SYS"}));
    // Drops the fault should the call not have reached it; it would otherwise spoil the next
    // round.
    pc::ClearFileFaults();
  }
}

TEST_F(DosFiles, WriteWholeWritesStraightToAPipeInsteadOfReplacingIt) {
  ASSERT_EQ(mkfifo("EXPORT.CSV", 0600), 0);
  std::string received;
  // Opening a pipe for reading waits for a writer and the other way round, so the reader needs a
  // thread of its own. It ends when FileWriteWhole closes its side.
  std::thread reader([&received] { received = Get("EXPORT.CSV"); });
  pc::FileWriteWhole("export.csv", "Reference\r\n1\r\n");
  // Joining comes before the comparison because the thread writes to the same string.
  reader.join();
  EXPECT_EQ(received, "Reference\r\n1\r\n");
  struct stat st;
  ASSERT_EQ(stat("EXPORT.CSV", &st), 0);
  EXPECT_TRUE(S_ISFIFO(st.st_mode));
  EXPECT_EQ(Entries(), (std::vector<std::string>{"EXPORT.CSV"}));
}

// A drop file the board keeps elsewhere behind a link: the target is
// replaced, the link stays; a failing step leaves the target as it was
// and nothing beside it.
TEST_F(DosFiles, WriteWholeWritesThroughLinks) {
  fs::create_directories("board/node1");
  Put("board/node1/DOOR.SYS", "old");
  fs::create_symlink("board/node1/DOOR.SYS", "DOOR.SYS");
  // A link to a link, and an absolute one, while the first is relative: the whole chain has to be
  // followed to find the file to replace.
  fs::create_symlink(fs::path(dir_) / "DOOR.SYS", "Chain.Sys");
  pc::InjectFileFault(pc::FileFault::Rename, pc::kDosAccessDenied);
  EXPECT_EQ(DosErrorOf([] { pc::FileWriteWhole("door.sys", "new"); }), pc::kDosAccessDenied);
  EXPECT_EQ(Get("board/node1/DOOR.SYS"), "old");
  EXPECT_EQ(Entries("board/node1"), (std::vector<std::string>{"DOOR.SYS"}));
  for (const char* name : {"door.sys", "CHAIN.SYS"}) {
    pc::FileWriteWhole(name, std::string("new through ") + name);
    EXPECT_TRUE(fs::is_symlink("DOOR.SYS"));
    EXPECT_TRUE(fs::is_symlink("Chain.Sys"));
    EXPECT_EQ(Get("board/node1/DOOR.SYS"), std::string("new through ") + name);
  }
  // No helper file and no second spelling is left beside the links either.
  EXPECT_EQ(Entries(), (std::vector<std::string>{"Chain.Sys", "DOOR.SYS", "board"}));

  // A program's open file (/dev/stdout is such a link) is written at its
  // end, as the program left it, not replaced.
  int fd = open("OUT.CSV", O_WRONLY | O_CREAT | O_TRUNC, 0600);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(write(fd, "header\n", 7), 7);
  // Replacing the file would leave this descriptor on the old one, and writing from position 0
  // would overwrite the 7 bytes of the header.
  pc::FileWriteWhole("/proc/self/fd/" + std::to_string(fd), "rows\n");
  close(fd);
  EXPECT_EQ(Get("OUT.CSV"), "header\nrows\n");
}

// ---------------------------------------------------------------------------
// Fault injection

TEST_F(DosFiles, AFaultFiresOnceAfterTheGoodOperationsSkipped) {
  int handle = pc::FileOpen("Books.Dat", FileMode::Random, 4);
  // The last argument lets two writes through: records 1 and 2 succeed and the third write fails.
  pc::InjectFileFault(pc::FileFault::Write, pc::kDosDiskFull, 2);
  pc::FileWriteRecord(handle, 1, "AAAA");
  pc::FileWriteRecord(handle, 2, "BBBB");
  EXPECT_EQ(DosErrorOf([&] { pc::FileWriteRecord(handle, 3, "CCCC"); }), pc::kDosDiskFull);
  // A failed write must not count towards the length: two records of 4 bytes are 8.
  EXPECT_EQ(pc::FileLength(handle), 8);
  EXPECT_EQ(Get("Books.Dat"), "AAAABBBB");  // the earlier writes intact
  // The same write now works, because a fault is used up once it has fired.
  pc::FileWriteRecord(handle, 3, "DDDD");
  EXPECT_EQ(Get("Books.Dat"), "AAAABBBBDDDD");

  // Each kind of fault is paired with a call that goes through that operation; only one is armed
  // at a time, so an error can come from no other.
  struct Case {
    pc::FileFault kind;
    std::function<void()> call;
  } cases[] = {
      {pc::FileFault::Open, [] { pc::FileOpen("Books.Dat", FileMode::Input); }},
      {pc::FileFault::Read, [&] { pc::FileReadRecord(handle, 1); }},
      {pc::FileFault::Flush, [&] { pc::FileFlush(handle); }},
      {pc::FileFault::Rename, [] { pc::FileReplace("Books.Dat", "B.DAT"); }},
      {pc::FileFault::Delete, [] { pc::FileDelete("Books.Dat"); }},
  };
  for (const Case& c : cases) {
    pc::InjectFileFault(c.kind, pc::kDosAccessDenied);
    EXPECT_EQ(DosErrorOf(c.call), pc::kDosAccessDenied) << static_cast<int>(c.kind);
  }
  // The failed replacement made no "B.DAT" and the failed deletion removed nothing.
  EXPECT_EQ(Entries(), (std::vector<std::string>{"Books.Dat"}));
  // This fault is armed and left unused on purpose. If it outlived FilesReset, the read at the end
  // of the test would throw.
  pc::InjectFileFault(pc::FileFault::Read, pc::kDosAccessDenied);
  pc::FilesReset();  // closes and clears
  EXPECT_FALSE(pc::FileIsOpen(handle));
  EXPECT_EQ(ReadAll("BOOKS.DAT"), "AAAABBBBDDDD");
}

}  // namespace
