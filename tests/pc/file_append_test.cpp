// Adding whole pieces to a file: two processes adding at once never mix
// their pieces, a record lock held elsewhere keeps every piece out until it
// is released, and a failing step leaves the file as it was.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <map>
#include <string>

#include "pc/devices.h"
#include "pc/dos.h"
#include "pc/dos_files.h"
#include "tests/test_support.h"

namespace {

// A piece that shows whether it came out whole: writer, number, then a
// body of the writer's letter long enough to need more than one write.
std::string Piece(char writer, int number) {
  std::string body(20000 + static_cast<size_t>(number) * 37, writer);
  return "<" + std::string(1, writer) + std::to_string(number) + ":" + body + ">\r\n";
}

TEST(FileAppendWhole, TwoProcessesAddingAtOnceNeverMixTheirPieces) {
  testsupport::ScratchDirectory scratch("append");
  pc::FilesReset();
  constexpr int kPieces = 150;
  pid_t writers[2];
  for (int w = 0; w < 2; ++w) {
    writers[w] = fork();
    ASSERT_GE(writers[w], 0);
    if (writers[w] == 0) {
      try {
        for (int n = 0; n < kPieces; ++n) pc::FileAppendWhole("orders.txt", Piece("AB"[w], n));
      } catch (...) {
        _exit(1);
      }
      _exit(0);
    }
  }
  for (pid_t writer : writers) {
    int status = 0;
    ASSERT_EQ(waitpid(writer, &status, 0), writer);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  const std::string file = testsupport::ReadFile("orders.txt");
  std::map<char, int> next;
  size_t at = 0, pieces = 0;
  while (at < file.size()) {
    char writer = file[at + 1];
    const std::string piece = Piece(writer, next[writer]++);
    ASSERT_EQ(file.compare(at, piece.size(), piece), 0) << "piece " << pieces << " at " << at;
    at += piece.size();
    ++pieces;
  }
  EXPECT_EQ(pieces, 2u * kPieces);
}

// An exclusive lock on the whole file through another open file
// description (as another door holds it), or taken by another process with
// a classic record lock (as a program on another machine holds it over NFS).
TEST(FileAppendWhole, ALockHeldElsewhereKeepsThePieceOutUntilItIsReleased) {
  testsupport::ScratchDirectory scratch("append-lock");
  pc::FilesReset();
  pc::FileAppendWhole("ORDERS.TXT", "first\r\n");
  struct flock whole {};
  whole.l_type = F_WRLCK;
  whole.l_whence = SEEK_SET;

  int holder = open("ORDERS.TXT", O_RDWR);
  ASSERT_GE(holder, 0);
  ASSERT_EQ(fcntl(holder, F_OFD_SETLK, &whole), 0);
  EXPECT_FALSE(pc::FileTryAppendWhole("orders.txt", "second\r\n"));
  EXPECT_EQ(testsupport::ReadFile("ORDERS.TXT"), "first\r\n");
  close(holder);
  EXPECT_TRUE(pc::FileTryAppendWhole("orders.txt", "second\r\n"));

  int locked[2], release[2];
  ASSERT_EQ(pipe(locked), 0);
  ASSERT_EQ(pipe(release), 0);
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    int fd = open("ORDERS.TXT", O_RDWR);
    char byte = fd >= 0 && fcntl(fd, F_SETLK, &whole) == 0 ? 'L' : 'E';
    if (write(locked[1], &byte, 1) != 1 || read(release[0], &byte, 1) != 1) _exit(1);
    _exit(0);  // the lock goes with the process
  }
  char answer = 0;
  ASSERT_EQ(read(locked[0], &answer, 1), 1);
  ASSERT_EQ(answer, 'L');
  EXPECT_FALSE(pc::FileTryAppendWhole("ORDERS.TXT", "third\r\n"));
  EXPECT_EQ(testsupport::ReadFile("ORDERS.TXT"), "first\r\nsecond\r\n");
  ASSERT_EQ(write(release[1], "x", 1), 1);
  pc::FileAppendWhole("ORDERS.TXT", "third\r\n");  // waits for the child's end if need be
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  for (int fd : {locked[0], locked[1], release[0], release[1]}) close(fd);
  EXPECT_EQ(testsupport::ReadFile("ORDERS.TXT"), "first\r\nsecond\r\nthird\r\n");
}

TEST(FileAppendWhole, AFailingStepLeavesTheFileAsItWas) {
  testsupport::ScratchDirectory scratch("append-fault");
  pc::FilesReset();
  pc::FileAppendWhole("ORDERS.TXT", "first\r\n");
  for (pc::FileFault kind : {pc::FileFault::Open, pc::FileFault::Write, pc::FileFault::Flush}) {
    pc::InjectFileFault(kind, pc::kDosDiskFull);
    EXPECT_THROW(pc::FileAppendWhole("orders.txt", "second\r\n"), pc::DosError);
    pc::ClearFileFaults();
    EXPECT_EQ(testsupport::ReadFile("ORDERS.TXT"), "first\r\n") << static_cast<int>(kind);
  }
  pc::FileAppendWhole("orders.txt", "second\r\n");  // the name matched without regard to case
  EXPECT_EQ(testsupport::ReadFile("ORDERS.TXT"), "first\r\nsecond\r\n");

  chmod("ORDERS.TXT", 0444);  // read-only: refused even for root
  try {
    pc::FileAppendWhole("ORDERS.TXT", "third\r\n");
    ADD_FAILURE() << "a read-only file took the piece";
  } catch (const pc::DosError& error) {
    EXPECT_EQ(error.code, pc::kDosAccessDenied);
  }
  EXPECT_EQ(testsupport::ReadFile("ORDERS.TXT"), "first\r\nsecond\r\n");
  EXPECT_THROW(pc::FileAppendWhole("NODIR/ORDERS.TXT", "x"), pc::DosError);
}

}  // namespace
