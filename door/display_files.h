// Display files page by page, the paging prompts, the text macros.
#pragma once
#include <string>

namespace door {

void ShowFile(const std::string& name, int allowGraphics, int morePrompts, int pressAtEnd);
void MorePrompt();
void PressAnyKey();
std::string ExpandMacro(const std::string& token);
std::string ProperName(const std::string& text);
std::string VisibleText(const std::string& text);
void SoundBell();

}  // namespace door
