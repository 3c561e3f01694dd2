// The store editor program: runs the editor on the machine.
#include "editor/store_selection.h"
#include "pc/machine.h"

int main(int argc, char** argv) {
  return pc::RunProgram(editor::RunEditor, argc, argv);
}
