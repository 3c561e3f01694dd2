// A range cut out of a text, as the door cuts its keywords out of the
// command line.
#pragma once
#include <string>

namespace text {

// The text without its characters `first` to `last` (1-based, both
// included); positions outside the text cut nothing there.
std::string CutRange(const std::string& text, int first, int last);

}  // namespace text
