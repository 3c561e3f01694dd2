// The board's wiring of the COM ports: a UART at each place the settings
// name, its far side a caller's line, the BIOS data area's COM words, and
// the board's hang-up signals.
#pragma once
#include "pc/com_settings.h"

namespace pc {

// Wires the UARTs the settings name at boot (and unwires the old ones):
// the standard places are 3F8h/4, 2F8h/3, 3E8h/4, 2E8h/3. Writes the BIOS
// data area's COM base words for the ports whose UART sits at its standard
// address (a UART moved with addr= is unknown to the BIOS, as a card set to
// an odd address would be). Installs the SIGHUP and SIGTERM handlers that
// turn the board's hang-up into a lost carrier.
void WireComPorts(const ComSettings& com);
// No UARTs and no lines (every line closed), the signals given back, no
// hang-up seen.
void ComWiringReset();

// After a child had the machine (the sysop's shell): what each caller sent
// meanwhile reaches its UART as bytes that came while no program code ran
// (UartReceiveArrivedWhileStopped).
void ComLinesAfterChild();

// Pushes collected output to the lines and restores any terminal a line put
// in raw mode; at program end.
void ShutdownComPorts();

// COM port `port` (1-4) has a UART wired to a line.
bool ComPortWired(int port);
// Wires COM port `port` (1-4), which has no UART yet, to the line a PC_COMn
// value names, as boot does. False (with `error`) when the value is not
// understood or the line cannot be connected; a UART with no carrier is
// then in place only in the second case.
bool WireComPort(int port, const std::string& value, std::string& error);
// Why COM port `port`'s line could not be connected (at boot or by
// WireComPort); empty when it is connected or the port is not wired.
const std::string& ComLineError(int port);

// --- For the program ----------------------------------------------------------
// The machine ended the program because it was still running two seconds
// after the board's hang-up signal; its exit chain can still end the
// session as a lost carrier would.
bool EndedAfterHangUp();
// Standard error is one of the lines: what goes there reaches the caller.
bool StandardErrorIsCallerLine();

}  // namespace pc
