// The shop's folder looked at without changing it.
#include "pc/file_probes.h"

#include <dirent.h>
#include <errno.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "pc/dos.h"
#include "pc/dos_files.h"

namespace pc {

// These probes give their findings as return values: a folder that cannot be opened yields an
// empty list, and the other two return a reason or "". AppendUnwritable uses FolderUnwritable for
// a name not found, replacing its system wording with a DOS error.
std::vector<std::string> FolderFileNames() {
  std::vector<std::string> names;
  DIR* dir = opendir(".");
  if (!dir) return names;
  while (const dirent* entry = readdir(dir)) {
    const std::string name = entry->d_name;
    struct stat info {};
    // stat follows symbolic links, so a link to a plain file is listed and a dangling one skipped.
    if (name.empty() || name[0] == '.' || stat(name.c_str(), &info) != 0) continue;
    if (S_ISREG(info.st_mode)) names.push_back(name);
  }
  closedir(dir);
  std::sort(names.begin(), names.end());
  return names;
}

std::string FolderUnwritable(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  // "a.txt" gives ".", "/a.txt" gives "/", "data/a.txt" gives "data".
  const std::string folder = slash == std::string::npos ? "."
                             : slash == 0               ? "/"
                                                        : path.substr(0, slash);
  struct stat info {};
  if (stat(folder.c_str(), &info) != 0) return "the folder " + folder + ": " + std::strerror(errno);
  if (!S_ISDIR(info.st_mode)) return folder + " is not a folder";
  // Making an entry needs search permission on the folder as well as write.
  if (access(folder.c_str(), W_OK | X_OK) != 0)
    return "the folder " + folder + " takes no new file: " + std::strerror(errno);
  return "";
}

std::string AppendUnwritable(const std::string& name) {
  if (FindFirst(name, 0xFF) != 0) {
    // Not there: made by the first append, when its folder takes it.
    const std::string path = HostPath(name);
    const size_t slash = path.find_last_of('/');
    struct stat info {};
    // Tested before FolderUnwritable, whose text does not separate a missing folder from a closed
    // one; each has its own DOS error.
    if (slash != std::string::npos && slash > 0 &&
        (stat(path.substr(0, slash).c_str(), &info) != 0 || !S_ISDIR(info.st_mode)))
      return DosErrorMessage(DosError(kDosPathNotFound, name));
    if (!FolderUnwritable(path).empty()) return DosErrorMessage(DosError(kDosAccessDenied, name));
    return "";
  }
  try {
    // The open itself is the test: its DosError becomes the answer.
    FileClose(FileOpen(name, FileMode::Append));
  } catch (const DosError& error) {
    return DosErrorMessage(error);
  }
  return "";
}

}  // namespace pc
