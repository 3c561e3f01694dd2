// The interrupt-driven 8250/16450 UART driver: the port table, two port
// slots, 8192-byte queues, per-IRQ handlers and a timer-tick poll. Knows
// nothing of the door.
#pragma once
#include <cstdint>
#include <string>

namespace serial {

// Result codes.
constexpr int16_t kComOk = 0;
constexpr int16_t kComBadPort = -1;
constexpr int16_t kComBadRate = -2;
constexpr int16_t kComBadParity = -3;
constexpr int16_t kComBadStopBits = -4;
constexpr int16_t kComBadDataBits = -5;
constexpr int16_t kComNotOpen = -7;
constexpr int16_t kComQueueFull = -8;
constexpr int16_t kComNoUart = -9;
constexpr int16_t kComBadIrq = -14;
constexpr int16_t kComNoSlot = -26;

// The first-use initialisation (also run by the local screen windows).
void ComInitialise();

int16_t ComSetPort(int port, uint16_t baseAddress, int irq);
void ComUsePS2Ports();
int16_t ComOpen(int port, int16_t rateCode, int parity, int stopBits, int dataBits);
int16_t ComClose(int port);

int16_t ComRead(int port, int maximum, std::string& text);
int16_t ComWrite(int port, const std::string& text);
int16_t ComInCount(int port, int& count);
int16_t ComOutStatus(int port, int& bytesSent, int& transmitCount);

// DCD, RI, DSR, CTS, delta DCD, trailing edge RI, delta DSR, delta CTS.
struct ModemStatus {
  bool dcd, ri, dsr, cts, deltaDcd, trailingRi, deltaDsr, deltaCts;
};
int16_t ComModemStatus(int port, ModemStatus& status);
int16_t ComSuspend(int port);
int16_t ComResume(int port);

// The driver back to its state before first use (tests; the machine must
// be booted afresh too).
void ResetState();

}  // namespace serial
