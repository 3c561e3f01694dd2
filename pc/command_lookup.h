// Where the shell would find the program of a command line, found without
// running anything: for telling the sysop whether his order command can
// start.
#pragma once
#include <string>

namespace pc {

struct CommandLookup {
  std::string program;  // the command's first word, as the shell reads it
  std::string path;     // the file that would run; empty for a built-in
  bool builtin = false;
  bool unknowable = false;  // the shell makes the word itself ($VAR, `...`)
  std::string problem;      // why it would not start; empty when it would
};

// Looks up the first word of `command` as /bin/sh -c would: leading
// variable assignments passed over, quotes and backslashes taken off; a
// word with a "/" is a path from the current directory, any other is a
// built-in or is looked for along PATH (a file there that may be run).
CommandLookup LookUpCommand(const std::string& command);

}  // namespace pc
