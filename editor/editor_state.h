// The editor's records, one each for the whole run, and their reset.
#pragma once
#include "editor/editor_screen.h"
#include "editor/screen_text.h"

namespace editor {

extern EditorState editorState;
extern ScreenTextState screenText;

// Closes every file and starts the editor's state and the screen text
// afresh, the cursor at the top left (tests). The store files below keep
// no state of their own.
void ResetState();

}  // namespace editor
