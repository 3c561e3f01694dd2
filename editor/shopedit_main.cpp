// The store editor program: --help and --version as Linux programs answer
// them, else the editor on the machine.
#include <cstdio>
#include <cstring>

#include "editor/store_selection.h"
#include "pc/machine.h"

namespace {

constexpr char kHelp[] =
    "Usage: shopedit [STORE]\n"
    "The full-screen editor for a shopwick store's STORE.IDX and STORE.DAT files\n"
    "in the current directory; without STORE it asks for one.\n"
    "See shopedit(1).\n";

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && std::strcmp(argv[1], "--help") == 0) {
    std::fputs(kHelp, stdout);
    return 0;
  }
  if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
    std::fputs("shopedit " SHOPWICK_VERSION "\n", stdout);
    return 0;
  }
  return pc::RunProgram(RunEditor, argc, argv);
}
