// Store replaces as one change: a kill at any step leaves the old store or
// the new one for the next open, a reader that cannot write sees the new
// pair of a replace that was stopped after its commit, a second writer is
// refused with the holder named, and readers opening while replaces run
// never see a mix.
#include "store/store_replace.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <set>

#include "pc/dos.h"
#include "pc/dos_files.h"
#include "pc/file_locks.h"
#include "pc/machine.h"
#include "tests/store_replace_support.h"
#include "tests/test_machine.h"
#include "tests/test_support.h"

using namespace store;
using namespace replacetest;

namespace {

// A store whose every product and line says which store it belongs to:
// any mix of two such stores shows in its bytes.
struct TwoFiles {
  std::string index, data;
  std::string Whole() const { return index + "|" + data; }
};
TwoFiles TaggedStore(const std::string& tag, int products, int linesEach) {
  TwoFiles bytes;
  int line = 0;
  for (int p = 1; p <= products; ++p) {
    StoreIndexRecord record;
    record.referenceId = tag + std::to_string(p);
    record.shortDescription = "product " + std::to_string(p) + " of store " + tag;
    record.price = static_cast<float>(p);
    for (int k = 0; k < linesEach; ++k) {
      record.lineNumbers[k] = static_cast<int16_t>(++line);
      bytes.data +=
          DataLine(tag + " line " + std::to_string(k + 1) + " of product " + std::to_string(p));
    }
    bytes.index += EncodeIndexRecord(record);
  }
  return bytes;
}
const TwoFiles kOld = TaggedStore("OLD", 3, 2);
const TwoFiles kNew = TaggedStore("NEW", 5, 3);

class StoreReplaceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    pc::Settings settings;
    settings.display = "none";
    testsupport::BootTestMachine(settings);
  }
  void TearDown() override { pc::FileCloseAll(); }

  void Put(const std::string& name, const std::string& bytes) {
    std::ofstream(name, std::ios::binary | std::ios::trunc) << bytes;
  }
  std::string Get(const std::string& name) {
    std::ifstream in(name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  // The old store alone in the folder.
  void PutOld() {
    for (const std::filesystem::directory_entry& entry :
         std::filesystem::directory_iterator(scratch_.path()))
      std::filesystem::remove(entry.path());
    Put("SHOP.IDX", kOld.index);
    Put("SHOP.DAT", kOld.data);
  }
  std::string OnDisk() { return Get("SHOP.IDX") + "|" + Get("SHOP.DAT"); }

  static void ReplaceWithNew(const std::string& program = "shopedit -import") {
    StoreWriter writer;
    std::string holder;
    if (!StoreWriterBegin("SHOP", program, writer, holder)) throw std::runtime_error(holder);
    StoreReplace(writer, kNew.index, kNew.data);
    StoreWriterEnd(writer);
  }

  testsupport::ScratchDirectory scratch_{"store-replace"};
};

TEST_F(StoreReplaceTest, AKillAtEveryStepLeavesTheOldStoreOrTheNew) {
  std::set<std::string> outcomes;
  for (const FileStep& step : kEveryFileStep) {
    bool killed = true;
    for (int skip = 0; killed; ++skip) {
      PutOld();
      killed = RunKilledAt(step.kind, skip, [] { ReplaceWithNew(); });
      const std::string seen = StoreBytesAfterOpen("SHOP");
      EXPECT_TRUE(seen == kOld.Whole() || seen == kNew.Whole())
          << "killed at " << step.name << " " << skip + 1;
      if (killed) {
        outcomes.insert(seen == kNew.Whole() ? "new" : "old");
      } else {
        EXPECT_EQ(seen, kNew.Whole()) << step.name;
      }
      // The next writer starts with nothing of the stopped one beside it.
      StoreWriter writer;
      std::string holder;
      ASSERT_TRUE(StoreWriterBegin("SHOP", "test", writer, holder)) << holder;
      EXPECT_EQ(OnDisk(), seen);
      StoreWriterEnd(writer);
      EXPECT_EQ(ReplaceFilesLeft("SHOP"), std::vector<std::string>{}) << step.name << skip;
    }
  }
  EXPECT_EQ(outcomes, (std::set<std::string>{"new", "old"})) << "kills before and after the commit";
}

TEST_F(StoreReplaceTest, AReaderThatCannotWriteOpensTheNewPairOfAStoppedReplace) {
  // Kills after the commit record is in place: the pair in place is still
  // the old one, or already half new.
  struct Case {
    pc::FileFault kind;
    int skip;
    const char* name;
  } cases[] = {
      {pc::FileFault::Rename, 1, "before the data file's rename"},
      {pc::FileFault::Rename, 2, "between the two renames"},
      {pc::FileFault::DirectoryFlush, 1, "before the renames are flushed"},
      {pc::FileFault::Delete, 0, "before the record's removal"},
  };
  std::filesystem::permissions(scratch_.path(), std::filesystem::perms(0755));
  for (const Case& c : cases) {
    for (bool withLockFile : {true, false}) {
      PutOld();
      ASSERT_TRUE(RunKilledAt(c.kind, c.skip, [] { ReplaceWithNew(); })) << c.name;
      ASSERT_TRUE(std::filesystem::exists(StoreCommitRecordName("SHOP"))) << c.name;
      if (!withLockFile) std::filesystem::remove(StoreLockFileName("SHOP"));
      const std::string before = OnDisk();
      const auto left = ReplaceFilesLeft("SHOP");
      int code = RunWithoutWriteAccess([] {
        std::string index, data;
        StoreReadWhole("SHOP", index, data);
        return index + "|" + data == kNew.Whole() && StoreBytesAfterOpen("SHOP") == kNew.Whole()
                   ? 0
                   : 1;
      });
      EXPECT_EQ(code, 0) << c.name << (withLockFile ? "" : ", no lock file");
      EXPECT_EQ(OnDisk(), before) << "the reader wrote nothing: " << c.name;
      EXPECT_EQ(ReplaceFilesLeft("SHOP"), left) << c.name;
      // A reader that can write finishes the replace.
      EXPECT_EQ(StoreBytesAfterOpen("SHOP"), kNew.Whole()) << c.name;
      EXPECT_EQ(OnDisk(), kNew.Whole()) << c.name;
      EXPECT_EQ(ReplaceFilesLeft("SHOP"), std::vector<std::string>{}) << c.name;
    }
  }
}

// What a stopped replace left is told before anything is changed, and the
// program that finishes it (a reader) or undoes it (the next writer) says
// so in one line of the sysop's log.
TEST_F(StoreReplaceTest, AStoppedReplaceIsToldAndItsEndLogged) {
  struct Case {
    pc::FileFault kind;
    int skip;
    const char* left;    // what StoreReplaceLeft says, from its first words
    const char* logged;  // the log line's end
    bool byWriter;       // undone by the next writer, else finished by an open
  } cases[] = {
      {pc::FileFault::Write, 1, " before it was committed: the old store stands",
       " before it was committed, undone: the old store stays", true},
      {pc::FileFault::Rename, 2, " after it was committed: the next program to open",
       " after it was committed, finished: the new store is in place", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.logged);
    PutOld();
    ASSERT_TRUE(RunKilledAt(c.kind, c.skip, [] { ReplaceWithNew("shopedit -import"); }));
    const std::string before = OnDisk();
    const std::string left = StoreReplaceLeft("SHOP");
    EXPECT_EQ(left.rfind("a replace", 0), 0u) << left;
    EXPECT_NE(left.find(c.left), std::string::npos) << left;
    EXPECT_EQ(OnDisk(), before) << "telling changes nothing";
    EXPECT_FALSE(std::filesystem::exists("SHOPWICK.LOG"));
    if (c.byWriter) {
      StoreWriter writer;
      std::string holder;
      ASSERT_TRUE(StoreWriterBegin("SHOP", "test", writer, holder));
      StoreWriterEnd(writer);
    } else {
      EXPECT_EQ(StoreBytesAfterOpen("SHOP"), kNew.Whole());
    }
    const std::vector<std::string> events = testsupport::SysopLogEvents();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].rfind("Store SHOP: a replace", 0), 0u) << events[0];
    EXPECT_TRUE(events[0].ends_with(c.logged)) << events[0];
    if (!c.byWriter) {
      EXPECT_NE(events[0].find("by shopedit -import (pid "), std::string::npos) << "its writer";
    }
    EXPECT_EQ(StoreReplaceLeft("SHOP"), "");
  }
}

TEST_F(StoreReplaceTest, ASecondWriterIsRefusedWithTheHolderNamed) {
  PutOld();
  StoreWriter editor, import;
  std::string holder;
  ASSERT_TRUE(StoreWriterBegin("SHOP", "shopedit", editor, holder));
  EXPECT_FALSE(StoreWriterBegin("SHOP", "shopedit -import", import, holder));
  EXPECT_EQ(holder, "shopedit (" + pc::ProgramIdentity() + ")");
  EXPECT_FALSE(StoreWriterHeld(import));
  EXPECT_THROW(StoreReplace(import, kNew.index, kNew.data), pc::DosError);
  // Readers are not kept out by a writer that holds the store.
  EXPECT_EQ(StoreBytesAfterOpen("SHOP"), kOld.Whole());
  StoreWriterEnd(editor);
  ASSERT_TRUE(StoreWriterBegin("SHOP", "shopedit -import", import, holder)) << holder;
  EXPECT_EQ(StoreReplace(import, kNew.index, kNew.data), "");
  StoreWriterEnd(import);
  EXPECT_EQ(OnDisk(), kNew.Whole());
  EXPECT_EQ(ReplaceFilesLeft("SHOP"), std::vector<std::string>{});
}

TEST_F(StoreReplaceTest, AFailureBeforeTheCommitLeavesTheOldStoreAndOneAfterItTheNew) {
  for (const FileStep& step : kEveryFileStep) {
    bool failed = true;
    for (int skip = 0; failed; ++skip) {
      PutOld();
      StoreWriter writer;
      std::string holder, unfinished;
      failed = false;
      pc::InjectFileFault(step.kind, pc::kDosDiskFull, skip);
      try {
        if (StoreWriterBegin("SHOP", "test", writer, holder))
          unfinished = StoreReplace(writer, kNew.index, kNew.data);
        failed = !unfinished.empty();
      } catch (const pc::DosError& error) {
        failed = true;
        EXPECT_EQ(error.code, pc::kDosDiskFull);
        EXPECT_EQ(OnDisk(), kOld.Whole()) << "a thrown failure leaves the old store: " << step.name;
        EXPECT_EQ(ReplaceFilesLeft("SHOP"), std::vector<std::string>{}) << step.name << skip;
      }
      pc::ClearFileFaults();
      StoreWriterEnd(writer);
      if (!unfinished.empty()) {
        EXPECT_NE(unfinished.find("Disk full"), std::string::npos) << unfinished;
      }
      const std::string expected = failed && unfinished.empty() ? kOld.Whole() : kNew.Whole();
      EXPECT_EQ(StoreBytesAfterOpen("SHOP"), expected) << step.name << " " << skip;
      EXPECT_EQ(OnDisk(), expected) << step.name << " " << skip;
    }
  }
}

// Readers open the store again and again while a writer puts two stores
// in its place in turn; every open must give one of the two, whole. Half
// the readers (when the test may become another user) cannot open the lock
// file and check what they opened instead.
TEST_F(StoreReplaceTest, ReadersOpeningWhileReplacesRunSeeOnlyWholeStores) {
  constexpr int kReaders = 6, kReplaces = 60;
  std::filesystem::permissions(scratch_.path(), std::filesystem::perms(0755));
  PutOld();
  StoreWriter writer;
  std::string holder;
  ASSERT_TRUE(StoreWriterBegin("SHOP", "test", writer, holder));
  std::filesystem::permissions(StoreLockFileName("SHOP"), std::filesystem::perms(0600));
  const bool root = geteuid() == 0;
  // Each reader says on `ready` that it has opened the store once; the
  // writer's end of `stop` closing tells them to finish.
  int ready[2], stop[2];
  ASSERT_EQ(pipe(ready), 0);
  ASSERT_EQ(pipe(stop), 0);
  ASSERT_EQ(fcntl(stop[0], F_SETFL, O_NONBLOCK), 0);
  std::vector<pid_t> readers;
  for (int r = 0; r < kReaders; ++r) {
    std::fflush(nullptr);
    pid_t child = fork();
    if (child == 0) {
      close(stop[1]);
      if (root && r % 2 == 1 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(98);
      int mixed = 0;
      try {
        for (long reads = 0;; ++reads) {
          const std::string seen = StoreBytesAfterOpen("SHOP");
          if (seen != kOld.Whole() && seen != kNew.Whole()) ++mixed;
          char byte = 'r';
          if (reads == 0 && write(ready[1], &byte, 1) != 1) _exit(96);
          if (read(stop[0], &byte, 1) == 0) break;
        }
      } catch (const std::exception& error) {
        std::fprintf(stderr, "reader %d: %s\n", r, error.what());
        _exit(97);
      }
      _exit(mixed > 90 ? 90 : mixed);
    }
    readers.push_back(child);
  }
  for (int r = 0; r < kReaders; ++r) {
    char byte;
    ASSERT_EQ(read(ready[0], &byte, 1), 1);
  }
  for (int n = 0; n < kReplaces; ++n) {
    const TwoFiles& next = n % 2 == 0 ? kNew : kOld;
    ASSERT_EQ(StoreReplace(writer, next.index, next.data), "");
  }
  close(stop[1]);
  for (pid_t child : readers) {
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status), 0) << "mixed opens (96, 97: failed, 98: no other user)";
  }
  for (int fd : {ready[0], ready[1], stop[0]}) close(fd);
  StoreWriterEnd(writer);
}

}  // namespace
