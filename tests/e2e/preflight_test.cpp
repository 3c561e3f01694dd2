// shopwick --check in the built program, on a copy of the demo shop: a
// shop that would work, and one whose store has lost its data file.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "tests/e2e/shop_fixture.h"

namespace {

namespace fs = std::filesystem;
using e2e::ReadWhole;

class PreflightProgram : public e2e::ShopFixture {
 protected:
  // The check's exit code; its output in out.txt and err.txt.
  int Check(const std::string& arguments) {
    const std::string command = "cd '" + shop_.string() +
                                "' && '" SHOPWICK_BINARY_DIR "/shop/shopwick' --check " +
                                arguments + " > ../out-" + Tag() + " 2> ../err-" + Tag();
    const int status = std::system(command.c_str());
    out_ = ReadWhole(shop_.parent_path() / ("out-" + Tag()));
    err_ = ReadWhole(shop_.parent_path() / ("err-" + Tag()));
    fs::remove(shop_.parent_path() / ("out-" + Tag()));
    fs::remove(shop_.parent_path() / ("err-" + Tag()));
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  std::string Tag() const { return shop_.filename().string(); }

  std::string out_, err_;
};

TEST_F(PreflightProgram, TheDemoWouldWorkAndAStoreWithoutItsDataFileWouldNot) {
  EXPECT_EQ(Check("DEMO.CFG"), 0) << out_ << err_;
  EXPECT_TRUE(out_.ends_with("\nverdict: a session would work\n")) << out_;
  EXPECT_EQ(err_, "");
  EXPECT_EQ(out_.find('\x1b'), std::string::npos) << "no screen drawn";
  EXPECT_FALSE(fs::exists(shop_ / "SHOPWICK.LOG")) << "the check writes no log";

  fs::remove(shop_ / "TEAS.DAT");
  EXPECT_EQ(Check("DEMO.CFG"), 1) << out_ << err_;
  EXPECT_NE(out_.find("\nproblem: store TEAS: TEAS.DAT is missing; the door does not open the "
                      "store\n"),
            std::string::npos)
      << out_;
  EXPECT_TRUE(out_.ends_with("\nverdict: a session would not work (2 problems)\n")) << out_;

  EXPECT_EQ(Check(""), 2);
  EXPECT_NE(err_.find("usage: shopwick --check CONFIG"), std::string::npos) << err_;
}

}  // namespace
