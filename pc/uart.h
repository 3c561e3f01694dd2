// The 8250/16450 UART model and the lines its far side is wired to
// (PC_COM1..PC_COM4: stdio, fd:N, tcp:HOST:PORT, tcp-listen:HOST:PORT,
// tty:PATH with the modifiers telnet/notelnet, utf8, baud, addr=, irq=).
//
// The chip sits at eight ports from its base address and drives its IRQ
// line on the PIC while OUT2 is set. It knows nothing of sockets or
// terminals: its far side is a UartLine, a handful of functions a line
// kind provides (line_stdio.cpp, line_socket.cpp, line_tty.cpp).
#pragma once
#include <atomic>
#include <cstdint>
#include <string>

namespace pc {

struct Settings;

// --- Wiring (com_wiring.cpp) ------------------------------------------------

// Wires the UARTs the settings name at boot (and unwires the old ones):
// the standard places are 3F8h/4, 2F8h/3, 3E8h/4, 2E8h/3. Writes the BIOS
// data area's COM base words for the ports whose UART sits at its standard
// address (a UART moved with addr= is unknown to the BIOS, as a card set to
// an odd address would be). A value that cannot be parsed leaves its port
// without a UART, with a message on standard error. Installs the SIGHUP and
// SIGTERM handlers that turn the board's hang-up into a lost carrier.
void WireComPorts(const Settings& settings);

// Pushes collected output to the lines and restores any terminal a line put
// in raw mode; at program end.
void ShutdownComPorts();

// True when a stdio line was wired on a terminal: the sysop's display must
// not use that terminal too.
bool LineUsesTerminal();

// --- The chip's far side ----------------------------------------------------

// Modem inputs as the MSR's upper nibble shows them.
constexpr uint8_t kModemCts = 0x10;
constexpr uint8_t kModemDsr = 0x20;
constexpr uint8_t kModemRi = 0x40;
constexpr uint8_t kModemDcd = 0x80;

struct UartLine {
  void* context = nullptr;
  // Gives the next received byte, if the line has one.
  bool (*receive)(void* context, uint8_t& byte) = nullptr;
  // Takes a byte the transmitter shifts out; false when the line cannot take
  // it now (the byte stays in the holding register until UartLineChanged).
  bool (*transmit)(void* context, uint8_t byte) = nullptr;
  // The modem inputs (kModemCts | kModemDsr | kModemRi | kModemDcd).
  uint8_t (*modemInputs)(void* context) = nullptr;
  // DTR and RTS as MCR drives them (optional).
  void (*modemOutputs)(void* context, bool dtr, bool rts) = nullptr;
  // The programmed divisor and line control (optional), each time LCR is
  // written with the divisor latch closed.
  void (*lineSettings)(void* context, uint16_t divisor, uint8_t lcr) = nullptr;
  // Optional: a count the line advances whenever what receive or modemInputs
  // would answer may have changed. While it stands still the chip's register
  // reads do not ask the line again; without it they ask on every read.
  const std::atomic<uint32_t>* changes = nullptr;
};

// --- The chip ---------------------------------------------------------------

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
// byte instead of none.
int UartAttach(uint16_t base, int irq, const UartLine& line, bool paced = false);
// Removes every UART (unmaps its ports, lowers its IRQ line).
void UartDetachAll();

// The line has news (received bytes, room to send, changed modem inputs):
// the chip takes them in at once.
void UartLineChanged(int uart);
// Time-driven work (a paced transmitter finishing a byte). Run at idle.
void UartTick(int uart);
int UartCount();

// The monotonic time the UARTs and lines use (baud pacing, the hang-up
// limit); a test can replace it to step time.
uint64_t DeviceNanos();
void SetDeviceClockForTest(uint64_t (*now)());  // nullptr: the real clock

}  // namespace pc
