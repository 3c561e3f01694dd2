// DOS services other than files.
//
// Through int 21h (and 20h, 2Fh), so a driver can hook them:
//   00h / 4Ch program end, 25h set vector, 2Bh the multitasker test (answers
//   "none": AL = FFh), 44h/0Bh share retry, 4Bh/00h exec (the command
//   interpreter: COMSPEC, then SHELL, then /bin/sh, on the sysop's terminal),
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
// ends it (not included). With no local keyboard and no keys left, gives an
// empty line.
std::string DosLineInput(int maxLength = 127);

// Runs the command interpreter (int 21h 4Bh/00h). Returns 0, or the DOS
// error (carry set) when it could not be started, for example with no
// sysop terminal.
int DosExecShell();

// Sets the share retry count and delay (int 21h 44h/0Bh).
void DosSetShareRetry(uint16_t retries, uint16_t delay);

}  // namespace pc
