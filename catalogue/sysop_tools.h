// The catalogue tools' command-line forms of shopedit, run without the
// editor's screen: -export, -import and -check.
#pragma once
#include <ostream>
#include <string>
#include <vector>

namespace catalogue {

// True when `argument` (the first one) names one of the forms.
bool IsSysopToolCommand(const std::string& argument);

// Runs the form given by the arguments (without the program name); the CSV
// of an export without a file goes to `out`, reports to `out` and problems
// to `err`. Gives the exit code: 0 done, 1 bad rows, a damaged store or a
// failed file service, 2 a command line that is not understood.
int RunSysopTool(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err);

}  // namespace catalogue
