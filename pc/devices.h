// How ResetState, Boot and Shutdown reach the pieces of the machine. Boot
// resets every record (pc_state.h), then calls the boot functions in the
// order listed; Shutdown the shutdown ones.
#pragma once
#include <string>

namespace pc {

struct Settings;
struct ComSettings;

// BIOS video (int 10h handler, video memory, cursor, mode) and keyboard
// buffer; PC_VIDEO decides the equipment word's display bits.
void VideoBiosBoot(const Settings& settings);
void KeyboardBoot(const Settings& settings);  // PC_KEYS into the buffer
// The sysop's terminal (PC_DISPLAY, unless a line the parsed PC_COMn
// settings name holds it): raw mode, its input as a poll source feeding the
// keyboard decoder.
void DisplayBoot(const Settings& settings, const ComSettings& com);
// Final draw, the screen dump (PC_SCREEN_DUMP) and the terminal restored.
void DisplayShutdown(const std::string& screenDumpPath);

// Around a child on the sysop's terminal (the DOS shell): the terminal back
// in its normal mode, then raw again and fully redrawn. Suspend gives false
// when there is no local terminal (the shell cannot start).
bool DisplaySuspendTerminal();
void DisplayResumeTerminal();

// DOS files: every handle closed, faults cleared.
void FilesReset();

// --- Each piece's record back to its state at program start (ResetState) ---
void PicReset();
void SpeakerReset();
void VideoBiosReset();
void KeyboardReset();
void DisplayReset();  // the sysop's terminal closed and given back
void DosReset();
void SysopLogReset();
void LineChoiceReset();
void MachineReset();  // the exit chain, the messages after exit, the observer
// The host descriptor of an open DOS file handle, for the other pc files
// that act on it (record locks); throws DosError 6 for a handle not open.
int FileHostDescriptor(int handle);
// The name the program opened a handle by, for messages.
std::string FileHandleName(int handle);

}  // namespace pc
