// The store editor program: --help and --version as Linux programs answer
// them, the sysop's command-line forms (-export, -import, -check) without a
// screen, else the editor on the machine.
#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>
#include <vector>

#include "catalogue/sysop_tools.h"
#include "editor/store_selection.h"
#include "pc/machine.h"

namespace {

constexpr char kHelp[] =
    "Usage: shopedit [STORE]\n"
    "       shopedit -export STORE [FILE]\n"
    "       shopedit -import [-keep-going] [-append] STORE FILE\n"
    "       shopedit -check STORE\n"
    "The full-screen editor for a shopwick store's STORE.IDX and STORE.DAT files\n"
    "in the current directory; without STORE it asks for one. -export writes the\n"
    "store as CSV, -import builds it from CSV, -check reports damage.\n"
    "See shopedit(1).\n";

// A word beginning with "-" outside the sysop's forms, which the editor
// would otherwise take as (part of) a store name: refused with the usage.
bool RefuseOption(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    if (argv[i][0] != '-') continue;
    std::fprintf(stderr, "shopedit: unknown option %s\n", argv[i]);
    std::fputs(kHelp, stderr);
    return true;
  }
  return false;
}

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
  if (argc > 1 && catalogue::IsSysopToolCommand(argv[1]))
    return catalogue::RunSysopTool(std::vector<std::string>(argv + 1, argv + argc), std::cout,
                                   std::cerr);
  if (RefuseOption(argc, argv)) return 2;
  return pc::RunProgram(editor::RunEditor, argc, argv, pc::ProgramKind::SysopOnly);
}
