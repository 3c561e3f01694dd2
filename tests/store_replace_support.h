// What the tests of store replaces share: a child process killed at a
// chosen file step, a child without write access to the store's folder, and
// the store as the next open finds it.
#pragma once
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "pc/dos.h"
#include "pc/dos_files.h"
#include "store/store_files.h"
#include "store/store_replace.h"

namespace replacetest {

// Every kind of file step a replace takes, for the tables that stop it at
// each one.
struct FileStep {
  pc::FileFault kind;
  const char* name;
};
inline constexpr FileStep kEveryFileStep[] = {
    {pc::FileFault::Open, "open"},
    {pc::FileFault::Read, "read"},
    {pc::FileFault::Write, "write"},
    {pc::FileFault::Flush, "flush"},
    {pc::FileFault::Rename, "rename"},
    {pc::FileFault::Delete, "delete"},
    {pc::FileFault::DirectoryFlush, "directory flush"},
};

// Runs `work` in a child process that the file services kill with SIGKILL
// at the step `skip` + 1 of `kind`. True when the child was killed there;
// false when the work ended first (a test failure when it ended by an
// exception).
inline bool RunKilledAt(pc::FileFault kind, int skip, const std::function<void()>& work) {
  std::fflush(nullptr);
  pid_t child = fork();
  if (child == 0) {
    pc::InjectFileKill(kind, skip);
    try {
      work();
    } catch (...) {
      _exit(3);
    }
    _exit(0);
  }
  int status = 0;
  EXPECT_EQ(waitpid(child, &status, 0), child);
  if (WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) return true;
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the work failed: " << status;
  return false;
}

// Runs `work` in a child process that cannot write the current directory
// nor the files in it (a door run as a board's user): as root it becomes
// nobody; otherwise the directory and its files lose their write bits
// while the child runs. Gives the child's exit code (99: it could still
// write).
inline int RunWithoutWriteAccess(const std::function<int()>& work) {
  namespace fs = std::filesystem;
  const fs::path here = fs::current_path();
  const bool root = geteuid() == 0;
  std::vector<std::pair<fs::path, fs::perms>> kept;
  kept.emplace_back(here, fs::status(here).permissions());
  for (const fs::directory_entry& entry : fs::directory_iterator(here))
    kept.emplace_back(entry.path(), entry.status().permissions());
  for (const auto& [path, perms] : kept) {
    fs::perms wanted =
        perms | fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read;
    if (fs::is_directory(path))
      wanted |= fs::perms::owner_exec | fs::perms::group_exec | fs::perms::others_exec;
    if (!root)
      wanted &= ~(fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write);
    fs::permissions(path, wanted);
  }
  std::fflush(nullptr);
  pid_t child = fork();
  if (child == 0) {
    if (root && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(98);
    if (access(".", W_OK) == 0) _exit(99);
    int code = 3;
    try {
      code = work();
    } catch (...) {
    }
    _exit(code);
  }
  int status = 0;
  EXPECT_EQ(waitpid(child, &status, 0), child);
  for (const auto& [path, perms] : kept) fs::permissions(path, perms);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// The bytes of the store's two files (index, then data), as an open finds
// them; the open finishes a replace a stopped writer committed.
inline std::string ReadWhole(const store::StoreFiles& files) {
  std::string bytes;
  long index = store::StoreIndexLength(files), data = store::StoreDataLength(files);
  if (index > 0) bytes += pc::FileReadAt(files.indexFile, 0, index);
  bytes += "|";
  if (data > 0) bytes += pc::FileReadAt(files.dataFile, 0, data);
  return bytes;
}
inline std::string StoreBytesAfterOpen(const std::string& name) {
  store::StoreFiles files;
  store::StoreOpen(name, files);
  std::string bytes = ReadWhole(files);
  store::StoreClose(files);
  return bytes;
}

// The files a replace keeps beside store `name` while it works that are
// there now.
inline std::vector<std::string> ReplaceFilesLeft(const std::string& name) {
  std::vector<std::string> left;
  for (const std::string& file :
       {store::StoreCommitRecordName(name), store::StoreNewRecordName(name),
        store::StoreNewIndexName(name), store::StoreNewDataName(name)})
    if (std::filesystem::exists(file)) left.push_back(file);
  return left;
}

}  // namespace replacetest
