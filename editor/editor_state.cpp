// The editor's records and their reset.
#include "editor/editor_state.h"

#include "pc/dos_files.h"

namespace editor {

EditorState editorState;
ScreenTextState screenText;

void ResetState() {
  pc::FileCloseAll();
  editorState = EditorState{};
  screenText = ScreenTextState{};
  EditorLocate(1, 1);
}

}  // namespace editor
