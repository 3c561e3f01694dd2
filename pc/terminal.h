// The sysop's terminal: the real terminal the display draws on and the
// keyboard reads from. Raw mode and the alternate screen while the program
// runs, the terminal's own settings back on every way out.
#pragma once
#include <cstdint>
#include <string>

namespace pc {

struct Settings;
struct ComSettings;

// --- Choosing and opening ---------------------------------------------------
// The terminal PC_DISPLAY names: "none" none, "tty" the controlling
// terminal (/dev/tty) unless a line uses it (as the parsed PC_COMn settings
// say), or a device path. Unset, the controlling terminal as for "tty",
// unless a door leads its session (the board's caller's pty). Empty when
// there is none.
std::string TerminalPathFor(const Settings& settings, const ComSettings& com);
// A line (stdio on a terminal) says the controlling terminal is the
// caller's: "tty" then gives no display. Lines naming the same device as
// fd:N or tty:PATH are recognised without it.
void SetTerminalClaimedByLine(bool claimed);
bool TerminalClaimedByLine();

// Opens the terminal, puts it in raw mode (no echo, no line editing, no
// signals: ^C arrives as key 03h; no flow control; CR stays CR) on the
// alternate screen, and makes its input a poll source feeding the keyboard.
// False (and a message on standard error for a path that fails) when it
// cannot be opened. The terminal is given back on every way out: at
// process exit, and on a fatal signal or a hang-up, termination or
// interrupt signal that nobody else handles (the signal then takes its
// normal course).
bool TerminalOpen(const std::string& path);
// The terminal's settings and main screen back, and closed.
void TerminalClose();
bool TerminalPresent();
// The open descriptor (blocking while a child has the terminal), or -1.
int TerminalFd();

// --- Output -----------------------------------------------------------------
// Writes all of it, waiting while the terminal is slow.
void TerminalWrite(const std::string& bytes);

// --- Input ------------------------------------------------------------------
// Reads what the terminal has without waiting, decodes it and moves the
// keys into the BIOS keyboard buffer as far as it has room (the rest waits
// in the terminal, nothing is lost). A lone ESC becomes the Esc key once
// the terminal has been quiet long enough.
void TerminalReadInput();
// For a key check: what the idle wait's poll() does not bring in, keys held
// back for room in the buffer and a lone ESC whose wait is over. No read
// when the terminal is watched and holds nothing back.
void TerminalTakeInput();
// The terminal can give no more keys (none open, or it was closed or hung
// up).
bool TerminalInputEnded();

// --- Around a child (the DOS shell) -------------------------------------------
// The terminal's own mode and main screen for the child; then raw and the
// alternate screen again (the caller redraws).
void TerminalLeave();
void TerminalEnter();

// For a signal handler or the last moment of the process: the terminal's
// settings and main screen back. Async-signal-safe; does nothing when the
// terminal is not in raw mode.
void TerminalEmergencyRestore();

}  // namespace pc
