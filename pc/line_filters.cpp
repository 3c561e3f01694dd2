// The line's filters: CP437 to UTF-8 and telnet's escaping on the way out,
// telnet's commands and UTF-8 to CP437 on the way in.
#include <string>

#include "pc/display.h"
#include "pc/line_parts.h"
#include "pc/telnet.h"

namespace pc {
namespace {

// CP437 characters 80h-FFh as UTF-8, for a utf8 line.
struct Utf8Table {
  std::string of[128];
  Utf8Table() {
    for (int i = 0; i < 128; ++i) of[i] = Cp437CharToUtf8(static_cast<uint8_t>(0x80 + i));
  }
};
const Utf8Table kUtf8Of;

const std::string& Utf8Of(uint8_t byte) {
  return kUtf8Of.of[byte - 0x80];
}

// The length of the UTF-8 sequence a lead byte starts; 0 for a byte that
// cannot start one.
size_t Utf8Length(uint8_t lead) {
  if (lead >= 0xC2 && lead <= 0xDF) return 2;
  if (lead >= 0xE0 && lead <= 0xEF) return 3;
  if (lead >= 0xF0 && lead <= 0xF4) return 4;
  return 0;
}

// A received data byte from a UTF-8 terminal, into CP437.
void TakeUtf8Byte(Line& l, uint8_t byte) {
  std::string& seq = l.utf8Pending;
  if (!seq.empty()) {
    if ((byte & 0xC0) == 0x80) {
      seq.push_back(static_cast<char>(byte));
      if (seq.size() == Utf8Length(static_cast<uint8_t>(seq[0]))) {
        l.in += Utf8ToCp437(seq);
        seq.clear();
      }
      return;
    }
    l.in.push_back('?');  // a sequence cut short
    seq.clear();
  }
  if (byte < 0x80) {
    l.in.push_back(static_cast<char>(byte));
  } else if (Utf8Length(byte)) {
    seq.push_back(static_cast<char>(byte));
  } else {
    l.in.push_back('?');
  }
}

}  // namespace

void LineAppendOutput(Line& l, uint8_t byte) {
  if (l.utf8 && byte >= 0x80) {
    LineAppend(l, Utf8Of(byte));  // UTF-8 never holds FFh: nothing to double
  } else if (l.telnet) {
    std::string sent;
    TelnetSend(sent, byte);
    LineAppend(l, sent);
  } else {
    LineAppend(l, reinterpret_cast<const char*>(&byte), 1);
  }
}

void LineFilterInput(Line& l, const uint8_t* bytes, size_t count, std::string& reply) {
  std::string data;
  const uint8_t* text = bytes;
  if (l.telnet) {
    TelnetReceive(l.telnetState, bytes, count, data, reply);
    text = reinterpret_cast<const uint8_t*>(data.data());
    count = data.size();
  }
  if (l.utf8) {
    for (size_t i = 0; i < count; ++i) TakeUtf8Byte(l, text[i]);
  } else {
    l.in.append(reinterpret_cast<const char*>(text), count);
  }
}

}  // namespace pc
