// A caller's line: what a UART's far side is on Linux. The common part
// collects output and writes it in large non-blocking writes
// (line_output.cpp), takes input (line_input.cpp) through the telnet and
// UTF-8 filters (line_filters.cpp), follows the carrier and gives up on a
// caller that accepts nothing for 300 seconds of machine time
// (line_carrier.cpp). The kinds (line_stdio.cpp, line_socket.cpp, line_tty.cpp) open the
// descriptors.
#pragma once
#include <termios.h>

#include <cstdint>
#include <string>
#include <vector>

#include "pc/com_settings.h"
#include "pc/telnet.h"
#include "pc/uart_line.h"

namespace pc {

// Output is written once this much is pending (and at idle, and at exit).
constexpr size_t kLineFlushAt = 4096;
// With this much unwritten the transmitter is held (THRE stays clear).
constexpr size_t kLineHoldAt = 65536;
// Received bytes beyond this wait in the kernel until the UART takes some.
constexpr size_t kLineInputLimit = 65536;
// A caller that accepts no byte for this long has hung up. Machine time, as
// the door's keyboard time-out is: door time, which follows PC_CLOCK's rate
// (at @50 a stalled caller is given up after 6 real seconds) and which a
// test steps.
constexpr uint64_t kLineStallNanos = 300ull * 1000000000ull;
// At program end, a caller that takes none of the last output for this
// long (machine time too) is given up.
constexpr uint64_t kLineCloseGiveUpNanos = 10ull * 1000000000ull;
// Then, on a socket, pipe or terminal, the door waits this long at most
// (machine time) for the far side to take what was written, so that a
// board which stops relaying once the door's process has ended still
// passes the last words on. A pty cannot tell (Linux keeps its bytes on
// the board's side, where the door cannot count them): there the line is
// held this long after its last write.
constexpr uint64_t kLineTakenNanos = 2ull * 1000000000ull;

struct Line {
  LineKind kind = LineKind::Stdio;
  int inFd = -1, outFd = -1;
  bool ownsFds = false;      // opened by us: closed at the end
  bool socket = false;       // send()/recv() with MSG_DONTWAIT
  bool nonBlocking = false;  // our own file description, O_NONBLOCK set
  bool telnet = false, utf8 = false;
  bool telnetSettled = false;  // the door sends no opening of its own
  bool carrier = false;
  int uart = -1;

  std::string in;  // received data bytes waiting for the UART
  size_t inTaken = 0;
  // Bytes for the caller: out[outWritten, outEnd) are still to be written.
  // The buffer keeps its size (it grows when it must), so a byte with room
  // to spare is appended with a store.
  std::vector<char> out;
  size_t outEnd = 0, outWritten = 0;
  // The transmitter's usual byte (below plainBelow: one output byte with no
  // escaping) is stored at once while outEnd is below fastEnd (room in the
  // buffer, short of the next write, carrier up); kept by line_output.cpp.
  uint16_t plainBelow = 0;
  size_t fastEnd = 0;
  bool holding = false;       // the UART's transmitter waits for room
  uint64_t lastWriteAt = 0;   // ClockNanos of the last write that moved bytes
  uint64_t stalledSince = 0;  // ClockNanos when output last could not be written; 0 flowing

  TelnetState telnetState;
  std::string utf8Pending;  // a UTF-8 sequence split across reads

  int inSource = -1, outSource = -1;  // poll source ids

  // A terminal put in raw mode, restored at the end.
  int rawFd = -1;
  struct termios savedTermios {};
  bool settingsRefused = false;  // a tty device refused programmed settings (told once)

  // A serial device's modem inputs, read from the device (tty lines).
  bool deviceModem = false;
  uint8_t deviceInputs = 0;
  uint64_t deviceInputsReadAt = 0;  // HostNanos
};

// --- the common part ----------------------------------------------------------
// The UART's view of the line.
UartLine LineBackend(Line& line);
// Connected: carrier up, poll sources in place, the telnet greeting sent.
void LineConnect(Line& line);
// EOF, hang-up, reset or the board's signal: DCD drops, output goes nowhere.
void LineLoseCarrier(Line& line);
// Writes what it can without blocking.
void LineFlush(Line& line);
// Reads what the descriptor holds now, without waiting and past the input
// limit (the caller takes it all in at once); true when it read some.
bool LineReadNow(Line& line);
// Idle work: flush, the hang-up limit, the device's modem lines.
void LineIdle(Line& line);
// Program end: writes what is left (while the caller takes it), waits for
// the far side to take it (kLineTakenNanos), restores the terminal, closes
// our descriptors.
void LineClose(Line& line);
// Puts a terminal descriptor in raw mode, remembering how it was.
bool LineMakeRaw(Line& line, int fd);

// The board's SIGHUP / SIGTERM (com_wiring.cpp).
bool HangUpSignalled();
// Advances the count every line gives its UART as `changes` (safe in a
// signal handler).
void NoteLineChange();

// --- the kinds ----------------------------------------------------------------
bool OpenStdioLine(Line& line, std::string& error);
bool OpenFdLine(Line& line, const LineWiring& wiring, std::string& error);
bool OpenTcpLine(Line& line, const std::string& hostPort, std::string& error);
bool OpenListenLine(Line& line, const std::string& hostPort, std::string& error);
bool OpenTtyLine(Line& line, const std::string& path, std::string& error);
// A tty line's settings and modem lines. TtyRateFor gives the bit rate a
// divisor makes (115200 / divisor, rounded). TtyTermiosFor turns the
// divisor and LCR into the device's character size, parity, stop bits and
// speed; false when the rate has no speed code (TtySetRate sets it).
unsigned TtyRateFor(uint16_t divisor);
bool TtyTermiosFor(struct termios& t, uint16_t divisor, uint8_t lcr);
void TtyLineSettings(void* context, uint16_t divisor, uint8_t lcr);
void TtyModemOutputs(void* context, bool dtr, bool rts);
uint8_t TtyReadModemInputs(Line& line);

}  // namespace pc
