// Placeholder until the UART model lands: no COM port has a UART.
#include "pc/uart.h"

namespace pc {

void WireComPorts(const Settings&) {}
void ShutdownComPorts() {}

}  // namespace pc
