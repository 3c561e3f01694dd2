// Telnet for the caller's line: a small state machine over the received
// bytes, answering option requests as a character-mode server.
#include "pc/telnet.h"

namespace pc {
namespace {

void Answer(std::string& reply, uint8_t verb, uint8_t option) {
  reply.push_back(static_cast<char>(kTelnetIac));
  reply.push_back(static_cast<char>(verb));
  reply.push_back(static_cast<char>(option));
}

// Our side of an option: we agree to ECHO and SUPPRESS-GO-AHEAD and refuse
// the rest. A request for the state already in force gets no answer, so two
// parties can never loop.
bool* OurOption(TelnetState& s, uint8_t option) {
  if (option == kTelnetEcho) return &s.weEcho;
  if (option == kTelnetSuppressGoAhead) return &s.weSuppressGoAhead;
  return nullptr;
}

bool* HisOption(TelnetState& s, uint8_t option) {
  if (option == kTelnetSuppressGoAhead) return &s.heSuppressesGoAhead;
  return nullptr;
}

void Negotiate(TelnetState& s, uint8_t verb, uint8_t option, std::string& reply) {
  if (verb == kTelnetDo || verb == kTelnetDont) {
    bool* ours = OurOption(s, option);
    bool wanted = verb == kTelnetDo;
    if (!ours) {
      if (wanted) Answer(reply, kTelnetWont, option);
      return;
    }
    if (*ours == wanted) return;
    *ours = wanted;
    Answer(reply, wanted ? kTelnetWill : kTelnetWont, option);
    return;
  }
  bool* his = HisOption(s, option);
  bool offered = verb == kTelnetWill;
  if (!his) {
    if (offered) Answer(reply, kTelnetDont, option);
    return;
  }
  if (*his == offered) return;
  *his = offered;
  Answer(reply, offered ? kTelnetDo : kTelnetDont, option);
}

void DataByte(TelnetState& s, uint8_t byte, std::string& data) {
  // A client ends a line with CR NUL or CR LF; the door wants the CR alone.
  bool afterCr = s.afterCr;
  s.afterCr = byte == '\r';
  if (afterCr && (byte == 0 || byte == '\n')) return;
  data.push_back(static_cast<char>(byte));
}

// The byte after IAC, outside or (malformed) inside a subnegotiation.
void CommandByte(TelnetState& s, uint8_t byte, std::string& data) {
  switch (byte) {
    case kTelnetIac:
      s.mode = TelnetState::Mode::Data;
      DataByte(s, byte, data);
      return;
    case kTelnetWill:
    case kTelnetWont:
    case kTelnetDo:
    case kTelnetDont:
      s.verb = byte;
      s.mode = TelnetState::Mode::Option;
      return;
    case kTelnetSb:
      s.subLength = 0;
      s.mode = TelnetState::Mode::Sub;
      return;
    default:
      // NOP, GA, AYT, IP and the like, and bytes that are no command at
      // all: dropped.
      s.mode = TelnetState::Mode::Data;
      return;
  }
}

}  // namespace

std::string TelnetGreeting(TelnetState& state) {
  std::string greeting;
  Answer(greeting, kTelnetWill, kTelnetEcho);
  Answer(greeting, kTelnetWill, kTelnetSuppressGoAhead);
  Answer(greeting, kTelnetDo, kTelnetSuppressGoAhead);
  state.weEcho = state.weSuppressGoAhead = state.heSuppressesGoAhead = true;
  return greeting;
}

void TelnetReceive(TelnetState& s, const uint8_t* bytes, size_t count, std::string& data,
                   std::string& reply) {
  using Mode = TelnetState::Mode;
  for (size_t i = 0; i < count; ++i) {
    uint8_t byte = bytes[i];
    switch (s.mode) {
      case Mode::Data:
        if (byte == kTelnetIac)
          s.mode = Mode::Command;
        else
          DataByte(s, byte, data);
        break;
      case Mode::Command:
        CommandByte(s, byte, data);
        break;
      case Mode::Option:
        Negotiate(s, s.verb, byte, reply);
        s.mode = Mode::Data;
        break;
      case Mode::Sub:
        if (byte == kTelnetIac)
          s.mode = Mode::SubCommand;
        else if (++s.subLength > kLongestSubnegotiation)
          s.mode = Mode::Data;
        break;
      case Mode::SubCommand:
        if (byte == kTelnetSe) {
          s.mode = Mode::Data;
        } else if (byte == kTelnetIac) {  // an FFh inside the subnegotiation
          s.mode = ++s.subLength > kLongestSubnegotiation ? Mode::Data : Mode::Sub;
        } else {
          // IAC and something other than SE: the subnegotiation was cut
          // short; the byte is a command of its own.
          CommandByte(s, byte, data);
        }
        break;
    }
  }
}

}  // namespace pc
