// The store editor program: runs the editor on the machine, or one of the
// sysop's command-line forms (-export, -import, -check) without a screen.
#include <iostream>
#include <string>
#include <vector>

#include "editor/store_selection.h"
#include "editor/sysop_tools.h"
#include "pc/machine.h"

int main(int argc, char** argv) {
  if (argc > 1 && editor::IsSysopToolCommand(argv[1]))
    return editor::RunSysopTool(std::vector<std::string>(argv + 1, argv + argc), std::cout,
                                std::cerr);
  return pc::RunProgram(editor::RunEditor, argc, argv);
}
