// The catalogue tools' command line run on a test's store folder (a
// StoreFolderTest or one built on it), what it says kept for the test.
#pragma once
#include <sstream>
#include <string>
#include <vector>

#include "catalogue/sysop_tools.h"

template <typename Folder>
class SysopToolFixture : public Folder {
 protected:
  // The exit code; standard output and error in `out` and `err`.
  int Run(const std::vector<std::string>& arguments) {
    out.str("");
    err.str("");
    return catalogue::RunSysopTool(arguments, out, err);
  }
  std::ostringstream out, err;
};
