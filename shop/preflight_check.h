// The pre-flight check, shopwick --check CONFIG [-D DROPFILE] [-N NODE]:
// what a session in the shop's folder would find, looked at before a board
// offers the door, changing nothing. The configuration as the door reads
// it, the display files, every store, the orders file, ORDERS.NOT, the log,
// the order command, and the drop file when one is given; a line for each,
// and a verdict.
#pragma once
#include <string>
#include <vector>

namespace shop {

enum class Finding {
  Ok,       // as it should be
  Note,     // worth knowing; a session works
  Problem,  // a session would not work, or would lose the sysop something
};

struct PreflightFinding {
  Finding kind;
  std::string text;
};

struct PreflightReport {
  std::string usageError;  // the command line is not understood: nothing was looked at
  std::vector<PreflightFinding> findings;
};

// Looks the shop in the current directory over for the command tail
// "CONFIG [-D DROPFILE] [-N NODE] [KEYWORD...]", read as the door reads
// its own. Runs on the machine (the door's readers and file services);
// writes nothing, opens no port, runs no command.
PreflightReport PreflightCheck(const std::string& commandTail);

// No problem found.
bool SessionWouldWork(const PreflightReport& report);

// The lines printed: "ok: ...", "note: ...", "problem: ...", and the
// verdict last.
std::vector<std::string> PreflightLines(const PreflightReport& report);

// The check as a program's main routine on the machine: prints the lines
// on standard output and gives the exit code: 0 a session would work, 1 it
// would not, 2 a command line not understood (the usage on standard error).
int RunPreflightCheck(const std::string& commandTail);

// shopwick --check ...: argv[1] is "--check". Runs RunPreflightCheck on a
// machine with no sysop's screen and no lines.
int PreflightProgram(int argc, char** argv);

constexpr const char* kPreflightUsage =
    "usage: shopwick --check CONFIG [-D DROPFILE] [-N NODE] [KEYWORD...]";

}  // namespace shop
