// Record locks on open DOS files, of the kind NFS carries between the
// machines that share a folder: POSIX (fcntl) byte-range locks owned by the
// open file itself (Linux's open file description locks), never flock.
// Two opens in one program exclude each other as two programs would, and a
// lock goes when its handle is closed or the program ends, however it ends.
#pragma once
#include <string>

namespace pc {

enum class LockKind {
  Shared,     // many holders; needs a handle that can read
  Exclusive,  // one holder; needs a handle that can write
};

// Locks the bytes start .. start + length - 1 of an open file (they may lie
// past its end). With `wait` it waits until no other open holds a lock in
// the way and gives true; without, it gives false at once when one does. A
// shared lock becomes exclusive, or back, on the same bytes. An exclusive
// lock through a handle that cannot write is access denied; a file system
// that cannot lock (an NFS mount without its lock service) is a lock
// violation (DOS error 33).
bool FileLock(int handle, long start, long length, LockKind kind, bool wait);
void FileUnlock(int handle, long start, long length);

// Who this program is, for a lock file to say who holds it:
// "pid 4242 on bbs1".
std::string ProgramIdentity();

}  // namespace pc
