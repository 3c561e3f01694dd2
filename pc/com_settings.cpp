// PC_COMn values taken apart: the line kinds, the modifiers, the standard
// addresses and IRQs.
#include "pc/com_settings.h"

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "pc/machine.h"

namespace pc {
namespace {

// Takes one to four hex digits, with or without 0x: "0x3F8" and "3F8" both give 3F8h, "12345" is
// refused. `value` is written only on success, so a failed parse leaves the standard address in
// place.
bool ParseHex(const std::string& text, uint16_t& value) {
  std::string digits = text;
  // A bare "0x" is too short to be stripped; strtoul then stops at the x and the text is refused.
  if (digits.size() > 2 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X'))
    digits = digits.substr(2);
  // Four hex digits reach FFFFh at most, which is what a uint16_t holds.
  if (digits.empty() || digits.size() > 4) return false;
  char* end = nullptr;
  unsigned long v = std::strtoul(digits.c_str(), &end, 16);
  if (*end) return false;
  value = static_cast<uint16_t>(v);
  return true;
}

bool StartsWith(const std::string& text, const char* prefix) {
  // A text shorter than the prefix simply compares unequal, so callers need no length check first.
  return text.compare(0, std::char_traits<char>::length(prefix), prefix) == 0;
}

// A descriptor number, or -1.
int DescriptorNumber(const std::string& text) {
  char* end = nullptr;
  const long fd = std::strtol(text.c_str(), &end, 10);
  // Empty text has its own test because strtol gives 0 for it with *end at the terminator, which
  // would pass for descriptor 0.
  if (text.empty() || *end || fd < 0 || fd > 65535) return -1;
  return static_cast<int>(fd);
}

}  // namespace

namespace {

// The line's kind and what it connects to (the value's first word).
bool ParseLineKind(const std::string& kind, LineWiring& wiring, std::string& error) {
  if (kind == "stdio") {
    wiring.kind = LineKind::Stdio;
  } else if (StartsWith(kind, "fd:")) {
    wiring.kind = LineKind::Fd;
    wiring.target = kind.substr(3);
    wiring.fd = DescriptorNumber(wiring.target);
    // An empty target is let through here so that "fd:" gets the "names nothing to connect to"
    // message below, as the other kinds do.
    if (wiring.fd < 0 && !wiring.target.empty()) {
      error = "fd: needs a descriptor number, not \"" + wiring.target + "\"";
      return false;
    }
  } else if (StartsWith(kind, "tcp:")) {
    wiring.kind = LineKind::Tcp;
    wiring.target = kind.substr(4);
  } else if (StartsWith(kind, "tcp-listen:")) {
    wiring.kind = LineKind::TcpListen;
    wiring.target = kind.substr(11);
    // Only a default: modifiers are read after the kind, so "tcp-listen:HOST:PORT,notelnet" turns
    // it off again.
    wiring.telnet = true;
  } else if (StartsWith(kind, "tty:")) {
    wiring.kind = LineKind::Tty;
    wiring.target = kind.substr(4);
  } else {
    error = "unknown line \"" + kind +
            "\" (stdio, fd:N, tcp:HOST:PORT, tcp-listen:HOST:PORT, tty:PATH)";
    return false;
  }
  if (wiring.kind != LineKind::Stdio && wiring.target.empty()) {
    error = "\"" + kind + "\" names nothing to connect to";
    return false;
  }
  return true;
}

// One modifier after the kind.
bool ParseModifier(const std::string& w, LineWiring& wiring, std::string& error) {
  if (w == "telnet") {
    wiring.telnet = true;
  } else if (w == "settled") {
    wiring.telnet = wiring.telnetSettled = true;
  } else if (w == "notelnet") {
    wiring.telnet = false;
  } else if (w == "utf8") {
    wiring.utf8 = true;
  } else if (w == "baud") {
    wiring.paced = true;
  } else if (StartsWith(w, "addr=")) {
    if (!ParseHex(w.substr(5), wiring.base)) {
      error = "addr= needs a hexadecimal port address, not \"" + w.substr(5) + "\"";
      return false;
    }
  } else if (StartsWith(w, "irq=")) {
    char* end = nullptr;
    long irq = std::strtol(w.c_str() + 4, &end, 10);
    // The size test catches "irq=" with nothing after it, which strtol would read as IRQ 0.
    if (w.size() == 4 || *end || irq < 0 || irq > 15) {
      error = "irq= needs a number from 0 to 15, not \"" + w.substr(4) + "\"";
      return false;
    }
    wiring.irq = static_cast<int>(irq);
  } else {
    error =
        "unknown modifier \"" + w + "\" (telnet, settled, notelnet, utf8, baud, addr=HEX, irq=N)";
    return false;
  }
  return true;
}

}  // namespace

// Splits the value at its commas: the first word is the kind, the rest are modifiers applied from
// left to right, so a later one overrides an earlier one. On failure `wiring` may be partly
// filled, and `error` says why.
bool ParseLineWiring(const std::string& value, int comIndex, LineWiring& wiring,
                     std::string& error) {
  std::vector<std::string> words;
  size_t start = 0;
  for (;;) {
    size_t comma = value.find(',', start);
    // At the last word `comma` is npos; the count is then larger than what remains and substr
    // stops at the end.
    words.push_back(value.substr(start, comma - start));
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  wiring = LineWiring{};
  // `comIndex` counts from 0 (COM1 is 0). The standard values go in before the modifiers so that
  // addr= and irq= can replace them.
  wiring.base = kStandardBase[comIndex];
  wiring.irq = kStandardIrq[comIndex];
  if (!ParseLineKind(words[0], wiring, error)) return false;
  for (size_t i = 1; i < words.size(); ++i) {
    if (!ParseModifier(words[i], wiring, error)) return false;
  }
  return true;
}

ComSettings ParseComSettings(const Settings& settings) {
  ComSettings com;
  for (int i = 0; i < 4; ++i) {
    const std::string& value = settings.com[i];
    if (value.empty()) continue;
    std::string error;
    // A value that fails costs only its own port: the message goes to standard error and the loop
    // carries on.
    com.wired[i] = ParseLineWiring(value, i, com.line[i], error);
    if (!com.wired[i])
      std::fprintf(stderr, "PC_COM%d: %s; COM%d has no UART\n", i + 1, error.c_str(), i + 1);
  }
  return com;
}

std::string LineValueError(const std::string& value) {
  LineWiring wiring;
  std::string error;
  if (ParseLineWiring(value, 0, wiring, error)) return "";
  return error.empty() ? "not understood" : error;
}

}  // namespace pc
