// Telnet on a caller's line: the door's side of option negotiation (the
// door echoes and suppresses go-ahead, so a plain telnet client types in
// character mode), commands removed from the received data, FFh doubled on
// output, and a client's CR NUL or CR LF received as CR.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

namespace pc {

constexpr uint8_t kTelnetIac = 255;
constexpr uint8_t kTelnetDont = 254;
constexpr uint8_t kTelnetDo = 253;
constexpr uint8_t kTelnetWont = 252;
constexpr uint8_t kTelnetWill = 251;
constexpr uint8_t kTelnetSb = 250;
constexpr uint8_t kTelnetSe = 240;
constexpr uint8_t kTelnetEcho = 1;
constexpr uint8_t kTelnetSuppressGoAhead = 3;

struct TelnetState {
  enum class Mode : uint8_t { Data, Command, Option, Sub, SubCommand };
  Mode mode = Mode::Data;
  uint8_t verb = 0;      // WILL, WONT, DO or DONT waiting for its option
  bool afterCr = false;  // the last data byte was CR
  size_t subLength = 0;  // bytes of the subnegotiation so far
  // The options in force: ours (we echo, we suppress go-ahead) and the
  // client's (it suppresses go-ahead).
  bool weEcho = false, weSuppressGoAhead = false, heSuppressesGoAhead = false;
};

// A subnegotiation that runs longer than this without its IAC SE is taken
// as malformed and dropped, so a broken client cannot swallow the data.
constexpr size_t kLongestSubnegotiation = 256;

// The door's opening: WILL ECHO, WILL SUPPRESS-GO-AHEAD, DO SUPPRESS-GO-AHEAD.
std::string TelnetGreeting(TelnetState& state);

// Filters received bytes (split anywhere across calls): the data goes to
// `data`, the answers to the client's requests to `reply`.
void TelnetReceive(TelnetState& state, const uint8_t* bytes, size_t count, std::string& data,
                   std::string& reply);

// Appends a byte for the client, doubling IAC.
inline void TelnetSend(std::string& out, uint8_t byte) {
  out.push_back(static_cast<char>(byte));
  if (byte == kTelnetIac) out.push_back(static_cast<char>(byte));
}

}  // namespace pc
