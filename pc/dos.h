// DOS services other than files.
//
// Through int 21h (and 20h, 2Fh), so a driver can hook them:
//   00h / 4Ch program end, 25h set vector, 2Bh the multitasker test (answers
//   "none": AL = FFh), 44h/0Bh share retry (accepted: files are shared as
//   the host shares them, so nothing is ever retried), 4Bh/00h exec (the
//   command interpreter: COMSPEC, then SHELL, then /bin/sh, on the sysop's
//   terminal),
//   2Fh AX=1000h the share test (AL = FFh when PC_SHARE=1).
// Plain functions: version, date and time (see clock.h), line input.
#pragma once
#include <cstdint>
#include <stdexcept>
#include <string>

namespace pc {

// The default program-end handler throws this; RunProgram (machine.h) and
// tests catch it. It is thrown only after the vector chain has seen the
// termination, so hooks always run first.
struct ProgramEnd {
  int code;
};

// A failing DOS service: the DOS error code and the file it concerned.
struct DosError : std::runtime_error {
  DosError(int code, const std::string& file);
  int code;
  std::string file;
};

// DOS error codes the programs meet.
constexpr int kDosFileNotFound = 2;
constexpr int kDosPathNotFound = 3;
constexpr int kDosAccessDenied = 5;
constexpr int kDosBadHandle = 6;
constexpr int kDosNoMoreFiles = 18;
constexpr int kDosDiskFull = 39;
constexpr int kDosFileExists = 80;

// The message a run-time error ends the program with, naming the error.
std::string DosErrorMessage(const DosError& error);

// Ends the program through int 21h function 4Ch. Does not return.
[[noreturn]] void Exit(int code);

// Version 5.0: major in the low byte, minor in the high byte, as 30h gives.
uint16_t DosVersion();

// Function 0Ah: reads a line from the local keyboard with echo at the
// cursor (teletype), Backspace editing, up to maxLength characters; Enter
// ends it (not included; the cursor goes back to column 1, as DOS leaves
// it). With no local keyboard and no keys left, gives the line typed so far
// (empty when nothing was), at once.
std::string DosLineInput(int maxLength = 127);

// Runs the command interpreter (int 21h 4Bh/00h). Returns 0, or the DOS
// error (carry set) when it could not be started: 2 with no sysop terminal
// or no such program, 5 when it may not be run, 8 when no process can be
// made. When it has run, its termination (4Ch with its exit code) goes down
// the 21h chain before 4Bh returns; 4Dh gives that code.
int DosExecShell();

// --- For the machine --------------------------------------------------------
struct Settings;
// Installs the 20h, 21h and 2Fh handlers; PC_SHARE and the shell.
void DosBoot(const Settings& settings);
// The program's own termination has gone through the default handler (or
// Exit gave up on a hook that swallowed it).
bool ProgramHasEnded();

}  // namespace pc
