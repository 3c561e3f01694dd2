// The machine as a whole: settings, boot, the program's exit chain and
// program end.
#pragma once
#include <string>

namespace pc {

struct HostTime;
struct Observer;

// Who the program is for. A door has a caller, and a terminal it leads as
// a session's leader (a board's child on a pty) is the caller's line. A
// program for the sysop alone (the editor) has no caller and no line: its
// controlling terminal is the sysop's whoever leads the session (as
// `ssh -t host shopedit` gives it), and it cannot run without keys.
enum class ProgramKind { Door, SysopOnly };

struct Settings {
  // PC_DISPLAY: tty, none, or a terminal device path; unset, the
  // controlling terminal unless it is a board's caller's.
  std::string display;
  std::string keys;        // PC_KEYS
  std::string screenDump;  // PC_SCREEN_DUMP: file for the screen at program end
  std::string clock;       // PC_CLOCK: HH:MM:SS or HH:MM:SS@R
  std::string date;        // PC_DATE: YYYY-MM-DD
  bool share = false;      // PC_SHARE=1
  bool mono = false;       // PC_VIDEO=mono
  std::string com[4];      // PC_COM1..PC_COM4
  std::string shell;       // COMSPEC, then SHELL; empty: /bin/sh
  // Not from the environment: the program's own (RunProgram's kind). For
  // SysopOnly, PC_COMn wires no line.
  ProgramKind kind = ProgramKind::Door;

  // How the machine is run; the environment's settings run it on its own.
  // A harness that drives the machine itself (a test, a fuzz target, a
  // benchmark) boots it with a manual clock, no line on standard input and
  // an observer of its own.
  //
  // The clock stands still from boot until the harness moves it (clock.h),
  // at PC_CLOCK's time of day and PC_DATE's date, else at 12:00:00 on
  // 2026-12-22; a rate PC_CLOCK gives is not used.
  bool manualClock = false;
  // Standard input and output may be a line (a board's pipe, socket or
  // terminal), for a port that PC_COMn leaves unwired (line_choice.h).
  bool stdioLine = false;
  // Told what happens inside as the machine runs (observer.h); null: none.
  const Observer* observer = nullptr;
  // The host's time and pause as the harness moves them (clock.h); null:
  // the host's own.
  const HostTime* hostTime = nullptr;
};

Settings SettingsFromEnvironment();

// Sets up memory, the BIOS data area, the vectors with the BIOS and DOS
// handlers, the devices, the display and the keyboard, from a fresh
// machine (every record of pc/ back to its state at program start, an
// empty exit chain), so that a harness can boot again and again.
void Boot(const Settings& settings);

// The program's exit chain: functions run once, in reverse order of
// registration, at program end (every way out: int 21h 4Ch/00h, int 20h,
// a run-time error, a return from main, std::exit).
void AtExit(void (*function)());

// A line for standard error once the program has ended and the machine has
// left the sysop's screen (the exit chain runs while the screen still
// shows), so that it stays readable on his terminal. Boot forgets them.
void MessageAfterExit(const std::string& text);

// Runs a program's main routine on the machine: boots from the environment,
// turns the command line into the DOS command tail, catches the program's
// end and run-time errors (the message goes to the sysop's screen and to
// standard error: "Run-time error: File not found (DOS error 2) in
// ORDER.INF"; exit code 1), runs the exit chain, writes PC_SCREEN_DUMP,
// restores the terminal and gives the exit code. Shutdown is also
// registered with std::atexit, for a program that calls std::exit.
int RunProgram(int (*programMain)(const std::string& commandTail), int argc, char** argv,
               ProgramKind kind = ProgramKind::Door);

// The program waits for a key that nothing can give any more (no terminal
// input, PC_KEYS typed out): a door ends with exit 255; a program for the
// sysop alone says why on standard error and ends with exit 1.
[[noreturn]] void EndForWantOfKeys();

// The command tail as DOS passes it: the arguments joined by blanks (one
// that is empty or holds a blank or a double quote in double quotes, with
// a quote inside doubled).
const std::string& CommandTail();

// Ends the program through int 21h 4Ch if it has not ended through DOS yet
// (a return from main, std::exit, a run-time error), so hooks on 21h see
// every way out; then runs the exit chain, flushes the lines, writes the
// screen dump, restores the terminal and closes the files. Only the first
// call does anything.
void Shutdown();

}  // namespace pc
