// Display files page by page, the paging prompts, the text macros.
#pragma once
#include <string>

namespace door {

// How ShowFile shows a file: its graphics variant for an ANSI caller (the
// name with a G added), a More prompt every 24 lines, a Press-any-key at
// the end.
struct DisplayOptions {
  bool graphicsVariant = false;
  bool morePrompts = false;
  bool pressAtEnd = false;
};
void ShowFile(const std::string& name, const DisplayOptions& options = {});
// "Y", "N" or "C" (continuous): the caller's answer, any other key as "Y".
std::string MorePrompt();
void PressAnyKey();
std::string ExpandMacro(const std::string& token);
std::string ProperName(const std::string& text);
std::string VisibleText(const std::string& text);
void SoundBell();

}  // namespace door
