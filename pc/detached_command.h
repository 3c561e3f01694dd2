// A command of the sysop's run apart from the session (the order command):
// through /bin/sh, with a text on its standard input, its output and its
// failure in the sysop's log.
//
// It is started as the sysop's shell is (no descriptor of the program's but
// its own pipes, every signal at its default, none blocked), in a session
// of its own: the caller's line and the board's hang-up never reach it, and
// the program never waits for it. A watcher process of its own (the program
// forks twice, so nothing is left for it to collect) feeds the input,
// writes each line of output to the log (up to a number of lines, the rest
// counted), ends the command's process group when it runs past its limit,
// and logs how it failed: an exit status, a signal, a shell that could not
// be started.
#pragma once
#include <string>

namespace pc {

struct DetachedCommand {
  std::string command;  // for /bin/sh -c
  std::string input;    // its standard input, closed after
  std::string label;    // the log lines begin with it: "Order command"
  double limitSeconds = 60;
  int outputLines = 20;  // lines of its output logged
};

// Starts the command and returns at once. False, with `error`, when no
// process could be made (nothing runs then).
bool StartDetachedCommand(const DetachedCommand& command, std::string& error);

// In any child the machine starts (this command, the sysop's shell), before
// it runs the program: descriptors first..last closed.
void CloseChildDescriptors(unsigned first, unsigned last);

}  // namespace pc
