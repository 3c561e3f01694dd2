// Placeholder until the driver lands: every port reports no UART.
#include "serial/com_driver.h"

// Keeps no state and touches no hardware: opening a port fails with kComNoUart, so the calls that
// need an open one give kComNotOpen.
void ComInitialise() {}
int16_t ComSetPort(int, uint16_t, int) { return kComNoUart; }
void ComUsePS2Ports() {}
int16_t ComOpen(int, int16_t, int, int, int) { return kComNoUart; }
int16_t ComClose(int) { return kComNotOpen; }
// The string keeps its old contents; only the result shows that nothing was read.
int16_t ComRead(int, int, std::string&) { return kComNotOpen; }
int16_t ComWrite(int, const std::string&) { return kComNotOpen; }
int16_t ComInCount(int, int& count) { count = 0; return kComNotOpen; }
// Both counts are zeroed despite the failure, so the caller's variables are never left unset.
int16_t ComOutStatus(int, int& sent, int& queued) { sent = queued = 0; return kComNotOpen; }
int16_t ComModemStatus(int, ModemStatus& status) { status = {}; return kComNotOpen; }
int16_t ComSuspend(int) { return kComNotOpen; }
int16_t ComResume(int) { return kComNotOpen; }
void ComResetForTest() {}
