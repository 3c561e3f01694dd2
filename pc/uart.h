// The 8250/16450 UART model and the lines its far side is wired to
// (PC_COM1..PC_COM4: stdio, fd:N, tcp:HOST:PORT, tcp-listen:HOST:PORT,
// tty:PATH with the modifiers telnet/notelnet, utf8, baud, addr=, irq=).
#pragma once
#include <string>

namespace pc {

struct Settings;

// Wires the UARTs the settings name at boot (and unwires the old ones).
void WireComPorts(const Settings& settings);

// Pushes collected output to the lines and restores any terminal a line put
// in raw mode; at program end.
void ShutdownComPorts();

}  // namespace pc
