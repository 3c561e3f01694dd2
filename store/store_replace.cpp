// Replacing a store's two files as one change: the new files beside the
// store, a commit record, the renames, and the opens that finish or see
// through a replace that was stopped.
#include "store/store_replace.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "pc/dos.h"
#include "pc/dos_files.h"
#include "pc/file_locks.h"
#include "pc/sysop_log.h"

namespace store {

namespace {

// The lock file's two locks (one byte each) and its text.
constexpr long kWriterByte = 0;
constexpr long kReplaceByte = 1;
constexpr size_t kHolderLength = 128;  // who the writer is, blank-padded
// A reader without the lock opens again when a replace came in between;
// one that keeps coming in between this often means the files are unusable.
constexpr int kMostOpenTries = 1000;
constexpr const char* kRecordTitle = "shopwick store replace";

std::string IndexName(const std::string& name) {
  return name + ".IDX";
}
std::string DataName(const std::string& name) {
  return name + ".DAT";
}

// `name` with `extension`, hidden: a "." before its last component.
std::string Hidden(const std::string& name, const std::string& extension) {
  size_t cut = name.find_last_of("/\\:");
  size_t at = cut == std::string::npos ? 0 : cut + 1;
  return name.substr(0, at) + "." + name.substr(at) + extension;
}

// A new file as the record names it.
struct NamedFile {
  uint64_t inode = 0;
  long length = 0;  // as written, for a sysop reading the record
};

struct ReplaceRecord {
  std::string text;    // as read, to tell whether it changed
  bool valid = false;  // complete, naming both files
  NamedFile index, data;
  std::string writer;  // who wrote it: "shopedit -import (pid 4242 on bbs1)"
};

std::string RecordText(const std::string& name, const std::string& writerText,
                       const NamedFile& index, const NamedFile& data) {
  std::random_device random;
  const uint64_t nonce = (static_cast<uint64_t>(random()) << 32) ^ random();
  // Plain strings, not a string stream: the door links no iostreams.
  const auto fileLine = [](const char* kind, const std::string& fileName, const NamedFile& file) {
    return std::string(kind) + " " + fileName + " inode " + std::to_string(file.inode) +
           " length " + std::to_string(file.length) + "\n";
  };
  return std::string(kRecordTitle) + "\n" + "writer " + writerText + "\n" + "nonce " +
         std::to_string(nonce) + "\n" + fileLine("data", StoreNewDataName(name), data) +
         fileLine("index", StoreNewIndexName(name), index) + "end\n";
}

// A "data ..." or "index ..." line: kind, file name, "inode" N, "length" N.
bool ParseFileLine(const std::string& line, NamedFile& file) {
  std::vector<std::string> words;
  for (size_t at = line.find_first_not_of(" \t"); at != std::string::npos;
       at = line.find_first_not_of(" \t", at)) {
    size_t end = std::min(line.find_first_of(" \t", at), line.size());
    words.push_back(line.substr(at, end - at));
    at = end;
  }
  const auto number = [](const std::string& word, auto& value) {
    const char* end = word.data() + word.size();
    auto [stop, error] = std::from_chars(word.data(), end, value);
    return error == std::errc() && stop == end;
  };
  return words.size() >= 6 && words[2] == "inode" && number(words[3], file.inode) &&
         words[4] == "length" && number(words[5], file.length);
}

// Reads the store's commit record, never creating one; false when there
// is none.
bool ReadRecord(const std::string& name, ReplaceRecord& record) {
  record = ReplaceRecord{};
  // Looked for first: a missing record is the common case, and the open's
  // error for it is an exception.
  if (!pc::FileFound(StoreCommitRecordName(name))) return false;
  int handle = 0;
  try {
    handle = pc::FileOpen(StoreCommitRecordName(name), pc::FileMode::Input);
  } catch (const pc::DosError& error) {
    if (error.code == pc::kDosFileNotFound || error.code == pc::kDosPathNotFound) return false;
    throw;
  }
  std::vector<std::string> lines;
  try {
    for (std::string line; pc::FileReadLine(handle, line);) lines.push_back(line);
  } catch (...) {
    pc::FileClose(handle);
    throw;
  }
  pc::FileClose(handle);
  bool index = false, data = false;
  for (const std::string& line : lines) {
    record.text += line + "\n";
    if (line.rfind("index ", 0) == 0) index = ParseFileLine(line, record.index);
    if (line.rfind("data ", 0) == 0) data = ParseFileLine(line, record.data);
    if (line.rfind("writer ", 0) == 0) record.writer = line.substr(7);
  }
  record.valid =
      !lines.empty() && lines.front() == kRecordTitle && lines.back() == "end" && index && data;
  return true;
}

// Whether the name holds the file the record names. By inode alone: the
// files a record names live as long as it does, so their numbers are not
// reused meanwhile, and the editor may have added to them since.
bool Matches(const std::string& fileName, const NamedFile& named) {
  pc::FileIdentity at;
  return pc::FileIdentityAt(fileName, at) && at.inode == named.inode;
}

// Whether a file of the name is there, hidden or not.
bool There(const std::string& fileName) {
  pc::FileIdentity at;
  return pc::FileIdentityAt(fileName, at);
}

bool RemoveQuietly(const std::string& fileName) {
  try {
    if (There(fileName)) pc::FileDelete(fileName);
    return true;
  } catch (const pc::DosError&) {
    return false;
  }
}

// Writes a new file whole and to the disk; gives what a record names of it.
NamedFile WriteNewFile(const std::string& fileName, const std::string& bytes) {
  int handle = pc::FileOpen(fileName, pc::FileMode::Output);
  pc::FileIdentity identity;
  try {
    if (!bytes.empty()) pc::FileWrite(handle, bytes);
    pc::FileFlush(handle);
    identity = pc::FileIdentityOf(handle);
  } catch (...) {
    pc::FileClose(handle);
    throw;
  }
  pc::FileClose(handle);
  return {identity.inode, identity.length};
}

// "a replace by shopedit -import (pid 4242 on bbs1) stopped"
std::string StoppedBy(const ReplaceRecord& record) {
  return "a replace" + (record.writer.empty() ? "" : " by " + record.writer) + " stopped";
}

// Finishes a committed replace whose writer stopped: each new file still
// beside the store takes its place, then the record goes. A record naming a
// file that is nowhere (never left by a writer) is dropped, and the store
// stays as it stands.
void RollForward(const std::string& name, const ReplaceRecord& record) {
  struct Step {
    std::string beside, inPlace;
    NamedFile named;
  } steps[] = {{StoreNewDataName(name), DataName(name), record.data},
               {StoreNewIndexName(name), IndexName(name), record.index}};
  bool complete = true;
  for (const Step& step : steps)
    complete = complete && (Matches(step.inPlace, step.named) || Matches(step.beside, step.named));
  if (complete) {
    for (const Step& step : steps)
      if (!Matches(step.inPlace, step.named)) pc::FileRename(step.beside, step.inPlace);
    pc::DirectoryFlush(IndexName(name));
  }
  pc::FileDelete(StoreCommitRecordName(name));
  pc::LogEvent("Store " + name + ": " + StoppedBy(record) +
               (complete ? " after it was committed, finished: the new store is in place"
                         : ", its files gone: the store stays as it stands"));
}

// The lock file opened for a reader (for reading only when it cannot be
// written; made when missing with `make`), or 0 when there is none or it
// cannot be opened.
int OpenLockFile(const std::string& name, bool make) {
  const std::string fileName = StoreLockFileName(name);
  try {
    if (make || pc::FileFound(fileName)) return pc::FileOpen(fileName, pc::FileMode::Binary);
  } catch (const pc::DosError&) {
  }
  return 0;
}

void CloseLockFile(int& handle) {
  if (handle != 0 && pc::FileIsOpen(handle)) pc::FileClose(handle);
  handle = 0;
}

bool LockQuietly(int handle, long byte, pc::LockKind kind) {
  try {
    return pc::FileLock(handle, byte, 1, kind, true);
  } catch (const pc::DosError&) {
    return false;  // a file system without locks: opened without
  }
}

// Called holding the replace lock shared: no replace is under way, so a
// record is a stopped writer's. Finishes it when this program can write
// here; back to the shared lock either way. False when it could not.
bool FinishStopped(const std::string& name, int lockFile) {
  pc::FileUnlock(lockFile, kReplaceByte, 1);
  bool finished = false;
  try {
    pc::FileLock(lockFile, kReplaceByte, 1, pc::LockKind::Exclusive, true);
    ReplaceRecord record;
    if (ReadRecord(name, record) && record.valid) RollForward(name, record);
    finished = true;
  } catch (const pc::DosError&) {
    // No right to write here: the files the record names are opened.
  }
  pc::FileLock(lockFile, kReplaceByte, 1, pc::LockKind::Shared, true);
  return finished;
}

// The file the record names, under the name beside the store or in place.
int OpenNamedFile(const std::string& beside, const std::string& inPlace, const NamedFile& named,
                  int recordLength) {
  for (const std::string& fileName : {beside, inPlace}) {
    if (!Matches(fileName, named)) continue;
    int handle = 0;
    try {
      handle = pc::FileOpen(fileName, pc::FileMode::Random, recordLength);
    } catch (const pc::DosError&) {
      continue;  // renamed in the meantime (a reader without the lock)
    }
    if (pc::FileIdentityOf(handle).inode == named.inode) return handle;
    pc::FileClose(handle);
  }
  return 0;
}

bool OpenNamed(const std::string& name, const ReplaceRecord& record, StoreFiles& store) {
  store.indexFile =
      OpenNamedFile(StoreNewIndexName(name), IndexName(name), record.index, kIndexRecordLength);
  if (store.indexFile == 0) return false;
  store.dataFile =
      OpenNamedFile(StoreNewDataName(name), DataName(name), record.data, kDataRecordLength);
  return store.dataFile != 0;
}

bool IsOpenAt(int handle, const std::string& fileName) {
  pc::FileIdentity at;
  return pc::FileIdentityAt(fileName, at) && at.inode == pc::FileIdentityOf(handle).inode;
}

// For a reader without the lock: what it opened is still what it meant to
// open. The pair in place was whole when no record was there, so both
// files still in place after that look are one pair; files a record named
// are its new pair while that very record is still there.
bool StillWhole(const std::string& name, bool pending, const ReplaceRecord& opened,
                const StoreFiles& store) {
  ReplaceRecord now;
  bool there = ReadRecord(name, now) && now.valid;
  if (pending) return there && now.text == opened.text;
  return !there && IsOpenAt(store.indexFile, IndexName(name)) &&
         IsOpenAt(store.dataFile, DataName(name));
}

std::string HolderText(std::string text) {
  while (!text.empty() &&
         (text.back() == ' ' || text.back() == '\n' || text.back() == '\r' || text.back() == '\0'))
    text.pop_back();
  return text;
}

}  // namespace

std::string StoreLockFileName(const std::string& name) {
  return name + ".LCK";
}
std::string StoreCommitRecordName(const std::string& name) {
  return name + ".TXN";
}
std::string StoreNewIndexName(const std::string& name) {
  return Hidden(name, ".IDX.NEW");
}
std::string StoreNewDataName(const std::string& name) {
  return Hidden(name, ".DAT.NEW");
}
std::string StoreNewRecordName(const std::string& name) {
  return Hidden(name, ".TXN.NEW");
}

bool StoreWriterHeld(const StoreWriter& writer) {
  return writer.lockFile != 0 && pc::FileIsOpen(writer.lockFile);
}

bool StoreWriterBegin(const std::string& name, const std::string& program, StoreWriter& writer,
                      std::string& holder) {
  StoreWriterEnd(writer);
  holder.clear();
  std::string holding;
  int lockFile = pc::FileOpen(StoreLockFileName(name), pc::FileMode::Binary);
  try {
    if (!pc::FileLock(lockFile, kWriterByte, 1, pc::LockKind::Exclusive, false)) {
      holder = HolderText(pc::FileReadAt(lockFile, 0, kHolderLength));
      if (holder.empty()) holder = "another program";
      pc::FileClose(lockFile);
      return false;
    }
    holding = program + " (" + pc::ProgramIdentity() + ")";
    std::string text = holding;
    text.resize(kHolderLength - 1, ' ');
    pc::FileWriteAt(lockFile, 0, text + "\n");
    // What an earlier writer left: finished when committed, else removed.
    pc::FileLock(lockFile, kReplaceByte, 1, pc::LockKind::Exclusive, true);
    ReplaceRecord record;
    const bool recorded = ReadRecord(name, record);
    bool undone = recorded && !record.valid;
    if (recorded) {
      if (record.valid)
        RollForward(name, record);
      else
        pc::FileDelete(StoreCommitRecordName(name));
    }
    for (const std::string& leftover :
         {StoreNewRecordName(name), StoreNewIndexName(name), StoreNewDataName(name)}) {
      if (!There(leftover)) continue;
      pc::FileDelete(leftover);
      undone = undone || !record.valid;
    }
    if (undone)
      pc::LogEvent("Store " + name + ": " + StoppedBy(record) +
                   " before it was committed, undone: the old store stays");
    pc::FileUnlock(lockFile, kReplaceByte, 1);
  } catch (...) {
    pc::FileClose(lockFile);
    throw;
  }
  writer.name = name;
  writer.holder = holding;
  writer.lockFile = lockFile;
  return true;
}

void StoreWriterEnd(StoreWriter& writer) {
  CloseLockFile(writer.lockFile);
  writer = StoreWriter{};
}

std::string StoreReplace(const StoreWriter& writer, const std::string& index,
                         const std::string& data) {
  const std::string& name = writer.name;
  if (!StoreWriterHeld(writer)) throw pc::DosError(pc::kDosAccessDenied, StoreLockFileName(name));
  const std::string newIndex = StoreNewIndexName(name), newData = StoreNewDataName(name);
  const std::string record = StoreCommitRecordName(name), newRecord = StoreNewRecordName(name);
  bool locked = false, committed = false;
  int renamed = 0;
  try {
    const NamedFile dataFile = WriteNewFile(newData, data);
    const NamedFile indexFile = WriteNewFile(newIndex, index);
    // No reader opens the pair from here until the record is gone.
    locked = pc::FileLock(writer.lockFile, kReplaceByte, 1, pc::LockKind::Exclusive, true);
    WriteNewFile(newRecord, RecordText(name, writer.holder, indexFile, dataFile));
    pc::FileRename(newRecord, record);
    committed = true;
    pc::DirectoryFlush(record);  // the replace is committed once this is on the disk
    pc::FileRename(newData, DataName(name));
    ++renamed;
    pc::FileRename(newIndex, IndexName(name));
    ++renamed;
    pc::DirectoryFlush(IndexName(name));
    pc::FileDelete(record);
  } catch (const pc::DosError& error) {
    // Nothing of the new store in place yet: back to the old one.
    if (renamed == 0 && (!committed || RemoveQuietly(record))) {
      for (const std::string& leftover : {newRecord, newIndex, newData}) RemoveQuietly(leftover);
      if (locked) pc::FileUnlock(writer.lockFile, kReplaceByte, 1);
      throw;
    }
    if (locked) pc::FileUnlock(writer.lockFile, kReplaceByte, 1);
    return pc::DosErrorMessage(error);
  }
  pc::FileUnlock(writer.lockFile, kReplaceByte, 1);
  return "";
}

namespace {

// Finishes a replace whose record is in place, under the shared lock
// (taken now when there was no lock file); true when it was finished.
bool FinishUnderLock(const std::string& name, int& lockFile, bool& locked) {
  if (!locked) {
    // A record and no lock file: one is made to finish it under.
    CloseLockFile(lockFile);
    lockFile = OpenLockFile(name, true);
    locked = lockFile != 0 && LockQuietly(lockFile, kReplaceByte, pc::LockKind::Shared);
  }
  return locked && FinishStopped(name, lockFile);
}

}  // namespace

void StoreOpenWhole(const std::string& name, bool finish, StoreFiles& store) {
  StoreClose(store);
  int lockFile = OpenLockFile(name, false);
  bool locked = lockFile != 0 && LockQuietly(lockFile, kReplaceByte, pc::LockKind::Shared);
  bool finishTried = !finish;
  try {
    for (int tries = 1;; ++tries) {
      ReplaceRecord record;
      const bool pending = ReadRecord(name, record) && record.valid;
      if (pending && !finishTried) {
        finishTried = true;
        if (FinishUnderLock(name, lockFile, locked)) continue;  // the record is gone now
      }
      bool opened = pending && OpenNamed(name, record, store);
      if (!pending || (!opened && locked)) {
        // Under the lock a record naming files that are nowhere is no
        // replace: what is in place is the store.
        StoreClose(store);
        store.indexFile = pc::FileOpen(IndexName(name), pc::FileMode::Random, kIndexRecordLength);
        store.dataFile = pc::FileOpen(DataName(name), pc::FileMode::Random, kDataRecordLength);
        opened = true;
      }
      if (opened && (locked || StillWhole(name, pending, record, store))) break;
      StoreClose(store);
      if (tries == kMostOpenTries) throw pc::DosError(pc::kDosAccessDenied, IndexName(name));
    }
  } catch (...) {
    StoreClose(store);
    CloseLockFile(lockFile);
    throw;
  }
  CloseLockFile(lockFile);  // and with it the lock
}

std::string StoreReplaceLeft(const std::string& name) {
  ReplaceRecord record;
  if (ReadRecord(name, record) && record.valid)
    return StoppedBy(record) +
           " after it was committed: the next program to open the store finishes it (the new "
           "store is what opens)";
  bool left = !record.text.empty();  // a record never completed
  for (const std::string& leftover :
       {StoreNewRecordName(name), StoreNewIndexName(name), StoreNewDataName(name)})
    left = left || There(leftover);
  if (!left) return "";
  return StoppedBy(record) +
         " before it was committed: the old store stands; the next writer clears what it left";
}

void StoreReadWhole(const std::string& name, std::string& index, std::string& data) {
  StoreFiles files;
  StoreOpenWhole(name, false, files);
  try {
    const long indexLength = StoreIndexLength(files), dataLength = StoreDataLength(files);
    index = indexLength > 0 ? pc::FileReadAt(files.indexFile, 0, indexLength) : "";
    data = dataLength > 0 ? pc::FileReadAt(files.dataFile, 0, dataLength) : "";
  } catch (...) {
    StoreClose(files);
    throw;
  }
  StoreClose(files);
}

}  // namespace store
