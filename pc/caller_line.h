// The caller's line chosen once the door knows its port, for a port that
// PC_COMn does not wire: whether standard input is a caller's line rather
// than the sysop's own terminal, and wiring one port after boot.
#pragma once
#include <string>

namespace pc {

// Standard input is a terminal that a board made for this process: its
// controlling terminal, with the process the session's leader (a board's
// child on a pty). A sysop's shell leads its own session instead.
bool StdinIsBoardTerminal();
// The line standard input and output are when they are a caller's, as a
// PC_COMn value: "stdio" for a pipe or a board's terminal, "stdio,telnet"
// for a socket (inetd or a systemd socket unit hands over a telnet
// connection); empty when standard input is no caller's line (the sysop's
// own terminal, or a terminal the sysop's screen is drawn on:
// PC_DISPLAY=tty makes a board's terminal the sysop's).
std::string CallerLineOnStdin();
// A test machine (BootForTest) takes no line it was not given.
void SetCallerLineFromStdin(bool allowed);
// The descriptor is open in this process (a board's handle was inherited).
bool DescriptorOpen(int fd);
// Empty when a PC_COMn value is understood, else what is wrong with it.
std::string LineValueError(const std::string& value);
// The two descriptors are open on the same file, socket, pipe or device.
bool SameFile(int a, int b);

// --- com_wiring.cpp ---
// COM port `port` (1-4) has a UART wired to a line.
bool ComPortWired(int port);
// Wires COM port `port` (1-4), which has no UART yet, to the line a PC_COMn
// value names, as boot does. False (with `error`) when the value is not
// understood or the line cannot be connected; a UART with no carrier is
// then in place only in the second case.
bool WireComPort(int port, const std::string& value, std::string& error);
// The machine ended the program because it was still running two seconds
// after the board's hang-up signal; its exit chain can still end the
// session as a lost carrier would.
bool EndedAfterHangUp();
// Why COM port `port`'s line could not be connected (at boot or by
// WireComPort); empty when it is connected or the port is not wired.
const std::string& ComLineError(int port);
// Standard error is one of the lines: what goes there reaches the caller.
bool StandardErrorIsCallerLine();

}  // namespace pc
