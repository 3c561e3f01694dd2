// Where the tests, fuzz targets and their programs keep their scratch
// files: in memory where the machine has room there, so the syncs of the
// store's replace, the drop-file write-back and the orders file cost
// nothing, else in the temporary directory.
#pragma once
#include <sys/statvfs.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace testsupport {

inline std::filesystem::path ScratchRoot() {
  // A container's /dev/shm may hold only 64 MB: too little for a suite run
  // thirty tests at a time.
  constexpr unsigned long long kRoomNeeded = 512ull << 20;
  static const std::filesystem::path root = [] {
    const std::filesystem::path memory = "/dev/shm";
    struct statvfs room {};
    std::error_code error;
    if (std::filesystem::is_directory(memory, error) && access(memory.c_str(), W_OK) == 0 &&
        statvfs(memory.c_str(), &room) == 0 &&
        static_cast<unsigned long long>(room.f_bavail) * room.f_frsize >= kRoomNeeded)
      return memory;
    return std::filesystem::temp_directory_path();
  }();
  return root;
}

// A new directory of its own under the scratch root, named `tag`-XXXXXX.
inline std::string MakeScratchDirectory(const std::string& tag) {
  std::string pattern = (ScratchRoot() / (tag + "-XXXXXX")).string();
  if (!mkdtemp(pattern.data())) return "";
  return pattern;
}

}  // namespace testsupport
