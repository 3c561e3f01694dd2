// Start-up, the main command loop (O]pen Store, E]dit Products, Q]uit
// Editor), opening, checking and creating a store, and the way out.
#pragma once
#include <string>

namespace editor {

// The editor program: the command tail names the store to open.
// Does not return: the program ends through QuitEditor.
int RunEditor(const std::string& commandTail);

// True when the file exists with a length above 0. A file of length 0 is
// taken for missing and removed.
bool StoreFileExists(const std::string& fileName);
// Opens the current store's files (creating missing ones) as the store's
// writer and checks their lengths; a damaged store, or one another program
// is writing (named), is reported, closed and no store is open.
void OpenStore();
// Asks to create the current store when neither file exists, else opens it.
void OpenCurrentStore();
// A name of 1 to 8 characters typed at the position, upper-cased;
// acceptable when it has only A-Z and 0-9.
bool InputStoreName(int row, int column, std::string& name);
// Closes the store, clears the screen and ends the program.
[[noreturn]] void QuitEditor();

}  // namespace editor
