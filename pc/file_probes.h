// What a program would find in the shop's folder, asked without changing
// anything: the files there, and whether a file could be added to.
#pragma once
#include <string>
#include <vector>

namespace pc {

// The names of the plain files in the current directory, hidden ones (a
// name beginning with ".") left out, in byte order.
std::vector<std::string> FolderFileNames();

// Why a new file could not be made at host path `path` (its folder is not
// there, or cannot take a new file), in the system's words; "" when it
// could.
std::string FolderUnwritable(const std::string& path);

// Why the file services could not add to file `name` (matched as they
// match names), as the DOS error they would give; "" when they could. A
// file that is there is opened for appending and closed again, nothing
// written; for one that is not, its folder must take a new file.
std::string AppendUnwritable(const std::string& name);

}  // namespace pc
