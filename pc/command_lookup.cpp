// A command's program looked up as the shell would, without starting it.
#include "pc/command_lookup.h"

#include <errno.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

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

bool EndsWord(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == ';' || c == '&' || c == '|' || c == '<' ||
         c == '>' || c == '(' || c == ')';
}

// One word from `at`: quotes and backslashes taken off. `expanded` is set
// when an unquoted or double-quoted $ or ` makes the shell change it.
std::string ShellWord(const std::string& text, size_t& at, bool& expanded) {
  std::string word;
  while (at < text.size() && !EndsWord(text[at])) {
    const char c = text[at++];
    if (c == '\\' && at < text.size()) {
      word += text[at++];
    } else if (c == '\'') {
      const size_t close = text.find('\'', at);
      const size_t end = close == std::string::npos ? text.size() : close;
      word += text.substr(at, end - at);
      at = end + 1;
    } else if (c == '"') {
      while (at < text.size() && text[at] != '"') {
        if (text[at] == '$' || text[at] == '`') expanded = true;
        if (text[at] == '\\' && at + 1 < text.size()) ++at;
        word += text[at++];
      }
      ++at;
    } else {
      if (c == '$' || c == '`' || c == '*' || c == '?' || c == '[' || c == '~') expanded = true;
      word += c;
    }
  }
  if (at > text.size()) at = text.size();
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

}  // namespace

CommandLookup LookUpCommand(const std::string& command) {
  CommandLookup lookup;
  if (const std::string shell = RunnableProblem(kShell); !shell.empty()) {
    lookup.problem = shell;
    return lookup;
  }
  size_t at = 0;
  bool expanded = false;
  for (;;) {
    while (at < command.size() && (command[at] == ' ' || command[at] == '\t')) ++at;
    const size_t start = at;
    lookup.program = ShellWord(command, at, expanded);
    if (at == start || !IsAssignment(command.substr(start, at - start))) break;
    expanded = false;  // an assignment's value is no program
  }
  if (lookup.program.empty()) {
    lookup.unknowable = at < command.size();  // a redirection or a group first
    if (!lookup.unknowable) lookup.problem = "no command";
    return lookup;
  }
  if (expanded) {
    lookup.unknowable = true;
    return lookup;
  }
  for (const char* builtin : kBuiltins) {
    if (lookup.program == builtin) {
      lookup.builtin = true;
      return lookup;
    }
  }
  if (lookup.program.find('/') != std::string::npos) {
    lookup.path = lookup.program;
    lookup.problem = RunnableProblem(lookup.path);
    return lookup;
  }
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
        return lookup;
      }
      if (firstProblem.empty()) firstProblem = problem;
    }
    if (colon == std::string::npos) break;
    begin = colon + 1;
  }
  lookup.problem = !firstProblem.empty()
                       ? firstProblem
                       : lookup.program + ": not found along PATH (" + search + ")";
  return lookup;
}

}  // namespace pc
