// Adding whole pieces to a file: two processes adding at once never mix
// their pieces, and a failing step leaves the file as it was.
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
  std::string body(20000 + number * 37, writer);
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
