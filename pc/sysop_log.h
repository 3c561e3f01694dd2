// The sysop's log: SHOPWICK.LOG in the current directory, one line per
// event ("2026-12-22 12:00:00 node 2 shopwick: Session start: ..."), for
// both programs and every node that shares the folder.
//
// Each line is added under an exclusive lock on the file (an fcntl lock of
// the open file, which NFS carries to the other machines), so the lines of
// several nodes never mix. Past 1 MB the log is renamed SHOPWICK.OLD (one
// generation kept) and a new one begins. The date and time are the
// machine's clock (a test that steps the clock gets stable lines).
//
// The log is never a reason for a program to fail: a line that cannot be
// written is dropped, and the first such failure is told on standard error
// (after the program's end when the sysop's screen is up), unless standard
// error is the caller's line.
#pragma once
#include <string>

namespace pc {

constexpr const char* kSysopLogName = "SHOPWICK.LOG";
constexpr const char* kSysopLogOldName = "SHOPWICK.OLD";
// A line that would take the log past this many bytes starts a new one.
constexpr long kSysopLogLimit = 1024 * 1024;
// A line is cut to this many bytes.
constexpr size_t kSysopLogLineLimit = 1000;

// The node the lines name; 0 (the default) names none. Set once at start.
void SetLogNode(int node);
// Standard error is the caller's line (a board's pty, a socket or a pipe
// to the caller): a failure of the log is then told nowhere, and messages
// for the sysop go to the log only. Decided once the caller's line is known.
void SetLogStderrIsCallers(bool callers);
bool LogStderrIsCallers();

// While held, LogEvent writes nothing (a check that looks the shop over
// runs the programs' steps without leaving lines).
void SetLogHeld(bool held);

// Adds one line for `text` (control bytes shown as "?", cut to the line
// limit). False when it could not be written.
bool LogEvent(const std::string& text);

// The line LogEvent writes for `text` now, without its line end.
std::string LogLine(const std::string& text);

// A message for the sysop, the one rule for them all: a line in the log,
// and on standard error unless that is the caller's line. While the
// sysop's screen is up, standard error gets it once the program has ended
// (`afterScreen`, so that it stays readable on his terminal) or not at all
// (the screen has shown it).
void TellSysop(const std::string& text, bool afterScreen);
// The standard-error half of TellSysop, for a message the log has already.
void SysopStandardError(const std::string& text, bool afterScreen);

// Why a line could not be added to the log now ("" when it could), found
// without writing to it or creating it: the log opened for appending, or
// the folder for making it.
std::string SysopLogUnwritable();

// --- For the machine --------------------------------------------------------
// Boot: no node, standard error not the caller's, no failure told yet.
void SysopLogBoot();

}  // namespace pc
