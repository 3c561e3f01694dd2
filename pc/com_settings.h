// The PC_COM1..PC_COM4 values taken apart, once at boot, into records that
// the display (is the sysop's terminal a caller's?) and the board's wiring
// both read: stdio, fd:N, tcp:HOST:PORT, tcp-listen:HOST:PORT, tty:PATH with
// the modifiers telnet/notelnet, utf8, baud, addr=, irq=.
#pragma once
#include <cstdint>
#include <string>

namespace pc {

struct Settings;

// COM1..COM4's standard places.
constexpr uint16_t kStandardBase[4] = {0x3F8, 0x2F8, 0x3E8, 0x2E8};
constexpr int kStandardIrq[4] = {4, 3, 4, 3};

enum class LineKind { Stdio, Fd, Tcp, TcpListen, Tty };

// A PC_COMn value taken apart.
struct LineWiring {
  LineKind kind = LineKind::Stdio;
  std::string target;  // fd:N the number, tcp: HOST:PORT, tty: the path
  int fd = -1;         // fd:N when N is a descriptor number
  bool telnet = false;
  bool telnetSettled = false;  // settled: the board has negotiated already
  bool utf8 = false;
  bool paced = false;
  uint16_t base = 0;
  int irq = 0;
};

// Parses "kind[,modifier...]" for COM port `comIndex` (0-3); its standard
// address and IRQ unless addr= / irq= move it. False with a message when
// the value is not understood.
bool ParseLineWiring(const std::string& value, int comIndex, LineWiring& wiring,
                     std::string& error);
// Empty when a PC_COMn value is understood, else what is wrong with it.
std::string LineValueError(const std::string& value);

// The four ports as the settings wire them.
struct ComSettings {
  bool wired[4] = {false, false, false, false};
  LineWiring line[4];
};

// Every PC_COMn value parsed. A value that cannot be parsed leaves its port
// without a UART, with a message on standard error (given here, once).
ComSettings ParseComSettings(const Settings& settings);

}  // namespace pc
