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

// The one record lock of pc/, for the file services that hold a
// descriptor rather than a handle (FileAppendWhole): `type` F_RDLCK,
// F_WRLCK or F_UNLCK on the bytes start .. start + length - 1 (length 0:
// to the end, however far it grows), waiting or not. An open file
// description lock (a second descriptor, even of the same process,
// conflicts; closing another descriptor of the file keeps it), or the
// process-owned kind where the kernel or file system has none. Gives 0, or
// the errno of the failing call (interrupted calls are retried).
int RecordLock(int fd, short type, long start, long length, bool wait);

// Who this program is, for a lock file to say who holds it:
// "pid 4242 on bbs1".
std::string ProgramIdentity();

}  // namespace pc
