// A command's program looked up as the shell would, without starting it.
#include "pc/command_lookup.h"

#include <errno.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <iterator>

namespace pc {

namespace {

constexpr const char* kShell = "/bin/sh";
// The shell's own path when PATH is unset (dash's and bash's).
constexpr const char* kDefaultPath = "/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin";

// Words the shell runs itself: reserved words and POSIX built-ins.
constexpr const char* kBuiltins[] = {
    "!",        "{",       "}",      "(",     "case",    "do",     "done",  "elif",
    "else",     "esac",    "fi",     "for",   "if",      "in",     "then",  "until",
    "while",    ".",       ":",      "alias", "bg",      "break",  "cd",    "command",
    "continue", "echo",    "eval",   "exec",  "exit",    "export", "false", "fc",
    "fg",       "getopts", "hash",   "jobs",  "kill",    "printf", "pwd",   "read",
    "readonly", "return",  "set",    "shift", "test",    "[",      "times", "trap",
    "true",     "type",    "ulimit", "umask", "unalias", "unset",  "wait"};

// The shell-word scanner: a state for where a character stands (bare,
// quoted, after a backslash) and a table of what each kind of character
// does there.
enum ScanState : unsigned char { kBare, kBareEscape, kSingle, kDouble, kDoubleEscape, kScanStates };
enum CharKind : unsigned char {
  kOther,
  kBreak,  // ends a bare word
  kBackslash,
  kSingleQuote,
  kDoubleQuote,
  kSubstitution,  // $ and `: changed by the shell even in double quotes
  kPattern,       // * ? [ ~: changed by the shell when bare
  kCharKinds
};
enum ScanAction : unsigned char {
  kKeep,          // part of the word
  kKeepExpanded,  // part of the word, which the shell will change
  kDrop,          // quoting, taken off
  kStop           // the word ends before it
};
struct ScanStep {
  ScanState next;
  ScanAction action;
};

// Each row: kOther, kBreak, kBackslash, kSingleQuote, kDoubleQuote,
// kSubstitution, kPattern.
constexpr ScanStep kScan[kScanStates][kCharKinds] = {
    // kBare
    {{kBare, kKeep},
     {kBare, kStop},
     {kBareEscape, kDrop},
     {kSingle, kDrop},
     {kDouble, kDrop},
     {kBare, kKeepExpanded},
     {kBare, kKeepExpanded}},
    // kBareEscape: any character as it is
    {{kBare, kKeep},
     {kBare, kKeep},
     {kBare, kKeep},
     {kBare, kKeep},
     {kBare, kKeep},
     {kBare, kKeep},
     {kBare, kKeep}},
    // kSingle: all as it is up to the closing quote
    {{kSingle, kKeep},
     {kSingle, kKeep},
     {kSingle, kKeep},
     {kBare, kDrop},
     {kSingle, kKeep},
     {kSingle, kKeep},
     {kSingle, kKeep}},
    // kDouble: only $ and ` changed, a backslash taking the next as it is
    {{kDouble, kKeep},
     {kDouble, kKeep},
     {kDoubleEscape, kDrop},
     {kDouble, kKeep},
     {kBare, kDrop},
     {kDouble, kKeepExpanded},
     {kDouble, kKeep}},
    // kDoubleEscape: any character as it is
    {{kDouble, kKeep},
     {kDouble, kKeep},
     {kDouble, kKeep},
     {kDouble, kKeep},
     {kDouble, kKeep},
     {kDouble, kKeep},
     {kDouble, kKeep}},
};

CharKind KindOf(char c) {
  switch (c) {
    case ' ':
    case '\t':
    case '\n':
    case ';':
    case '&':
    case '|':
    case '<':
    case '>':
    case '(':
    case ')':
      return kBreak;
    case '\\':
      return kBackslash;
    case '\'':
      return kSingleQuote;
    case '"':
      return kDoubleQuote;
    case '$':
    case '`':
      return kSubstitution;
    case '*':
    case '?':
    case '[':
    case '~':
      return kPattern;
    default:
      return kOther;
  }
}

// One word from `at`: quotes and backslashes taken off. `expanded` is set
// when an unquoted or double-quoted $ or ` makes the shell change it.
std::string ShellWord(const std::string& text, size_t& at, bool& expanded) {
  std::string word;
  ScanState state = kBare;
  for (; at < text.size(); ++at) {
    const ScanStep step = kScan[state][KindOf(text[at])];
    if (step.action == kStop) break;
    if (step.action != kDrop) word += text[at];
    if (step.action == kKeepExpanded) expanded = true;
    state = step.next;
  }
  if (state == kBareEscape || state == kDoubleEscape) word += '\\';  // a backslash at the end stays
  return word;
}

bool IsAssignment(const std::string& word) {
  const size_t equals = word.find('=');
  if (equals == std::string::npos || equals == 0) return false;
  for (size_t i = 0; i < equals; ++i) {
    const char c = word[i];
    const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
    if (!letter && !(i > 0 && c >= '0' && c <= '9')) return false;
  }
  return true;
}

// "" when `path` is a file that may be run, else why not.
std::string RunnableProblem(const std::string& path) {
  struct stat info {};
  if (stat(path.c_str(), &info) != 0) return path + ": " + std::strerror(errno);
  if (S_ISDIR(info.st_mode)) return path + " is a folder";
  if (!S_ISREG(info.st_mode)) return path + " is not a program file";
  if (access(path.c_str(), X_OK) != 0) return path + " may not be run: " + std::strerror(errno);
  return "";
}

// The first word that is not an assignment, `at` left after it.
std::string ProgramWord(const std::string& command, size_t& at, bool& expanded) {
  for (;;) {
    while (at < command.size() && (command[at] == ' ' || command[at] == '\t')) ++at;
    const size_t start = at;
    std::string word = ShellWord(command, at, expanded);
    if (at == start || !IsAssignment(command.substr(start, at - start))) return word;
    expanded = false;  // an assignment's value is no program
  }
}

bool IsBuiltin(const std::string& word) {
  return std::any_of(std::begin(kBuiltins), std::end(kBuiltins),
                     [&](const char* builtin) { return word == builtin; });
}

// The program looked for along PATH, as the shell does: the first
// runnable file found, else why the first one found may not run.
void SearchPath(CommandLookup& lookup) {
  const char* variable = std::getenv("PATH");
  const std::string search = variable ? variable : kDefaultPath;
  std::string firstProblem;
  for (size_t begin = 0;;) {
    const size_t colon = search.find(':', begin);
    std::string folder = search.substr(begin, colon == std::string::npos ? colon : colon - begin);
    if (folder.empty()) folder = ".";
    const std::string candidate = folder + "/" + lookup.program;
    struct stat info {};
    if (stat(candidate.c_str(), &info) == 0 && !S_ISDIR(info.st_mode)) {
      const std::string problem = RunnableProblem(candidate);
      if (problem.empty()) {
        lookup.path = candidate;
        return;
      }
      if (firstProblem.empty()) firstProblem = problem;
    }
    if (colon == std::string::npos) break;
    begin = colon + 1;
  }
  lookup.problem = !firstProblem.empty()
                       ? firstProblem
                       : lookup.program + ": not found along PATH (" + search + ")";
}

}  // namespace

CommandLookup LookUpCommand(const std::string& command) {
  CommandLookup lookup;
  if (const std::string shell = RunnableProblem(kShell); !shell.empty()) {
    lookup.problem = shell;
    return lookup;
  }
  size_t at = 0;
  bool expanded = false;
  lookup.program = ProgramWord(command, at, expanded);
  if (lookup.program.empty()) {
    lookup.unknowable = at < command.size();  // a redirection or a group first
    if (!lookup.unknowable) lookup.problem = "no command";
  } else if (expanded) {
    lookup.unknowable = true;
  } else if (IsBuiltin(lookup.program)) {
    lookup.builtin = true;
  } else if (lookup.program.find('/') != std::string::npos) {
    lookup.path = lookup.program;
    lookup.problem = RunnableProblem(lookup.path);
  } else {
    SearchPath(lookup);
  }
  return lookup;
}

}  // namespace pc
