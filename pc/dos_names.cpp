// DOS names on the host: case-blind matching within a directory, a name
// resolved component by component, the directory search with its
// attribute mask and wildcards, and names compared as files.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "pc/dos.h"
#include "pc/file_services.h"

namespace pc {

namespace {

constexpr uint8_t kAttrHidden = 0x02;
constexpr uint8_t kAttrDirectory = 0x10;

bool SameIgnoringCase(const std::string& a, const char* b) {
  size_t n = a.size();
  if (std::strlen(b) != n) return false;
  for (size_t i = 0; i < n; ++i) {
    auto x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
    if (x >= 'a' && x <= 'z') x -= 32;
    if (y >= 'a' && y <= 'z') y -= 32;
    if (x != y) return false;
  }
  return true;
}

// The name in capitals (a to z only, as names are compared).
std::string Capitals(const std::string& name) {
  std::string capitals = name;
  for (char& c : capitals)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
  return capitals;
}

// Whether `directory` has an entry spelled exactly `entry`, found without
// reading the directory.
bool HasEntry(const std::string& directory, const std::string& entry) {
  struct stat st;
  return entry.find('\0') == std::string::npos &&
         lstat(JoinHost(directory, entry).c_str(), &st) == 0;
}

bool Readable(const std::string& directory) {
  return faccessat(AT_FDCWD, directory.empty() ? "." : directory.c_str(), R_OK, AT_EACCESS) == 0;
}

// The entry of `directory` whose name equals `part` without regard to case
// (the first in byte order when several do), or empty. `listed` is false
// when the directory cannot be read.
std::string MatchEntry(const std::string& directory, const std::string& part, bool& listed) {
  // The name in capitals comes first in byte order of all its spellings, and
  // is how DOS names usually stand on the host: when it is there, the
  // directory need not be read. (Unreadable, the name as spelled is used.)
  std::string capitals = Capitals(part);
  if (HasEntry(directory, capitals) && (capitals == part || Readable(directory))) {
    listed = true;
    return capitals;
  }
  DIR* dir = opendir(directory.empty() ? "." : directory.c_str());
  listed = dir != nullptr;
  if (!dir) return "";
  std::string best;
  bool found = false;
  while (dirent* entry = readdir(dir)) {
    if (SameIgnoringCase(part, entry->d_name) &&
        (!found || std::strcmp(entry->d_name, best.c_str()) < 0)) {
      best = entry->d_name;
      found = true;
    }
  }
  closedir(dir);
  return best;
}

// DOS wildcards: "?" one character, "*" any run; "*.*" is every name.
bool WildcardMatch(const char* pattern, const char* name) {
  if (std::strcmp(pattern, "*.*") == 0) return true;
  const char* star = nullptr;
  const char* resume = nullptr;
  while (*name) {
    auto p = static_cast<unsigned char>(*pattern), n = static_cast<unsigned char>(*name);
    if (p >= 'a' && p <= 'z') p -= 32;
    if (n >= 'a' && n <= 'z') n -= 32;
    if (p == '*') {
      star = pattern++;
      resume = name;
    } else if (p != 0 && (p == '?' || p == n)) {
      ++pattern;
      ++name;
    } else if (star) {
      pattern = star + 1;
      name = ++resume;
    } else {
      return false;
    }
  }
  while (*pattern == '*') ++pattern;
  return *pattern == 0;
}

// Whether an entry with these properties counts under the mask.
bool AttributesAllow(const std::string& host, const std::string& entry, uint8_t attributes) {
  struct stat st;
  bool directory = stat(host.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
  bool hidden = entry.size() > 0 && entry[0] == '.' && entry != "." && entry != "..";
  if (directory && !(attributes & kAttrDirectory)) return false;
  if (hidden && !(attributes & kAttrHidden)) return false;
  return true;
}

}  // namespace

SplitName SplitDosName(const std::string& name) {
  SplitName split;
  size_t start = 0;
  if (name.size() >= 2 && name[1] == ':' &&
      ((name[0] >= 'A' && name[0] <= 'Z') || (name[0] >= 'a' && name[0] <= 'z'))) {
    start = 2;
  }
  split.fromRoot = start < name.size() && (name[start] == '\\' || name[start] == '/');
  std::string part;
  for (size_t i = start; i <= name.size(); ++i) {
    if (i == name.size() || name[i] == '\\' || name[i] == '/') {
      if (!part.empty()) split.parts.push_back(part);
      part.clear();
    } else {
      part += name[i];
    }
  }
  return split;
}

std::string JoinHost(const std::string& directory, const std::string& entry) {
  if (directory.empty()) return entry;
  if (directory.back() == '/') return directory + entry;
  return directory + "/" + entry;
}

bool IsDirectory(const std::string& host) {
  struct stat st;
  return stat(host.empty() ? "." : host.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

namespace {

// The entry `part` names in the directory `path`, as spelled there;
// `missing` set when the directory, listed, has no such entry.
std::string EntryIn(const std::string& path, const std::string& part, bool last, int& missing) {
  if (part == "." || part == "..") return part;
  bool listed = false;
  std::string match = MatchEntry(path, part, listed);
  if (!match.empty()) return match;
  if (listed) missing = last ? kDosFileNotFound : kDosPathNotFound;
  return part;  // an unreadable (search-only) directory: the name as spelled
}

// `path` with the parts from `first` to `count` joined on as spelled.
std::string JoinRest(std::string path, const SplitName& split, size_t first, size_t count) {
  for (size_t j = first; j < count; ++j) path = JoinHost(path, split.parts[j]);
  return path;
}

}  // namespace

Resolved ResolveParts(const SplitName& split, size_t count) {
  Resolved resolved;
  std::string path = split.fromRoot ? "/" : "";
  for (size_t i = 0; i < count; ++i) {
    const std::string& part = split.parts[i];
    const bool last = i + 1 == count;
    if (!IsDirectory(path)) {
      resolved.missing = kDosPathNotFound;
      resolved.directory = path;
      resolved.host = JoinHost(path, part);
      return resolved;
    }
    if (last) resolved.directory = path;
    path = JoinHost(path, EntryIn(path, part, last, resolved.missing));
    if (resolved.missing == kDosPathNotFound) {
      resolved.host = JoinRest(path, split, i + 1, count);
      return resolved;
    }
  }
  if (count == 0) {
    resolved.directory = path;
    path = split.fromRoot ? "/" : ".";
  }
  resolved.host = path;
  if (resolved.missing == 0) {
    struct stat st;
    if (lstat(path.c_str(), &st) != 0) resolved.missing = kDosFileNotFound;
  }
  return resolved;
}

Resolved Resolve(const std::string& name) {
  SplitName split = SplitDosName(name);
  return ResolveParts(split, split.parts.size());
}

// DOS's read-only attribute: no write permission for us, or no write bit
// at all (root can write anything, DOS cannot).
bool IsReadOnly(const std::string& host) {
  struct stat st;
  if (stat(host.c_str(), &st) != 0) return false;
  return (st.st_mode & 0222) == 0 || access(host.c_str(), W_OK) != 0;
}

// Flushes the directory so a rename in it survives a crash.
void FlushDirectory(const std::string& directory, const std::string& name) {
  int fd = open(directory.empty() ? "." : directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) ThrowErrno(errno, name);
  int result = fsync(fd);
  int error = errno;
  close(fd);
  // Some file systems cannot flush a directory; the rename stands.
  if (result != 0 && error != EINVAL && error != EROFS) ThrowErrno(error, name, Doing::Writing);
}

namespace {

// A name without wildcards found without reading the directory, in any
// spelling that may be seen: first as spelled (seen whether or not the
// directory can be read), then in capitals.
bool FoundWithoutListing(const std::string& dirHost, const std::string& last, uint8_t attributes) {
  if (HasEntry(dirHost, last) && AttributesAllow(JoinHost(dirHost, last), last, attributes))
    return true;
  const std::string capitals = Capitals(last);
  return capitals != last && HasEntry(dirHost, capitals) &&
         AttributesAllow(JoinHost(dirHost, capitals), capitals, attributes) && Readable(dirHost);
}

// The directory read for the name or pattern: 0, or FindFirst's error.
int SearchListing(DIR* dir, const std::string& dirHost, const std::string& last, bool wildcard,
                  uint8_t attributes) {
  bool matched = false;
  while (dirent* entry = readdir(dir)) {
    const std::string entryName = entry->d_name;
    if (entryName == "." || entryName == "..") continue;
    const bool match = wildcard ? WildcardMatch(last.c_str(), entry->d_name)
                                : SameIgnoringCase(last, entry->d_name);
    if (!match) continue;
    matched = true;
    if (AttributesAllow(JoinHost(dirHost, entryName), entryName, attributes)) return 0;
  }
  return matched || wildcard ? kDosNoMoreFiles : kDosFileNotFound;
}

}  // namespace

int FindFirst(const std::string& name, uint8_t attributes) {
  SplitName split = SplitDosName(name);
  if (split.parts.empty()) return kDosPathNotFound;
  Resolved directory = ResolveParts(split, split.parts.size() - 1);
  if (directory.missing != 0 || !IsDirectory(directory.host)) return kDosPathNotFound;
  std::string dirHost = split.parts.size() == 1 && !split.fromRoot ? "" : directory.host;
  const std::string& last = split.parts.back();

  if (last == "." || last == "..") {
    return attributes & kAttrDirectory ? 0 : kDosNoMoreFiles;
  }
  const bool wildcard = last.find_first_of("*?") != std::string::npos;
  if (!wildcard && FoundWithoutListing(dirHost, last, attributes)) return 0;
  DIR* dir = opendir(dirHost.empty() ? "." : dirHost.c_str());
  if (!dir) {
    // A search-only directory: look at the name as spelled.
    struct stat st;
    std::string host = JoinHost(dirHost, last);
    if (wildcard || lstat(host.c_str(), &st) != 0) return kDosFileNotFound;
    return AttributesAllow(host, last, attributes) ? 0 : kDosNoMoreFiles;
  }
  const int result = SearchListing(dir, dirHost, last, wildcard, attributes);
  closedir(dir);
  return result;
}

std::string HostPath(const std::string& name) {
  return Resolve(name).host;
}

bool SameFile(const std::string& a, const std::string& b) {
  Resolved first = Resolve(a), second = Resolve(b);
  if (first.missing != 0 || second.missing != 0) return false;
  struct stat one, other;
  return stat(first.host.c_str(), &one) == 0 && stat(second.host.c_str(), &other) == 0 &&
         one.st_dev == other.st_dev && one.st_ino == other.st_ino;
}

}  // namespace pc
