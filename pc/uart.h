// The 8250/16450 UART: the chip at eight ports from its base address,
// driving its IRQ line on the PIC while OUT2 is set. Its far side is a
// UartLine (uart_line.h); which line a COM port gets is the board's wiring
// (com_wiring.h).
#pragma once
#include <cstdint>

#include "pc/uart_line.h"

namespace pc {

// Register offsets from the base address.
constexpr uint16_t kUartData = 0;  // RBR / THR; DLL while LCR bit 7 is set
constexpr uint16_t kUartIer = 1;   // DLM while LCR bit 7 is set
constexpr uint16_t kUartIir = 2;
constexpr uint16_t kUartLcr = 3;
constexpr uint16_t kUartMcr = 4;
constexpr uint16_t kUartLsr = 5;
constexpr uint16_t kUartMsr = 6;
constexpr uint16_t kUartScr = 7;  // the 16450's scratch register

// Puts a UART at `base` (eight ports) driving `irq`, wired to `line`, and
// gives its number. The chip starts as a board hands it to a door: 9600
// bit/s, 8 data bits, no parity, DTR and RTS raised, interrupts off.
// `paced`: the transmitter takes 10 bit times of the programmed rate per
// byte of machine time (ClockNanos) instead of none.
int UartAttach(uint16_t base, int irq, const UartLine& line, bool paced = false);
// Removes every UART (unmaps its ports, lowers its IRQ line).
void UartDetachAll();

// The line has news (received bytes, room to send, changed modem inputs):
// the chip takes them in at once.
void UartLineChanged(int uart);
// Time-driven work (a paced transmitter finishing a byte). Run at idle.
void UartTick(int uart);
// The machine has run no program code for a while (a child had the sysop's
// terminal), so what waits on the line came meanwhile: it reaches the
// receive buffer byte by byte, the program's interrupt handler getting its
// turn after each. A byte that finds the buffer still unread overruns it,
// as on the chip: the byte there is lost and LSR's overrun bit is set. A
// program that left the port alone (a suspended port) keeps the last byte.
void UartReceiveArrivedWhileStopped(int uart);
int UartCount();

}  // namespace pc
