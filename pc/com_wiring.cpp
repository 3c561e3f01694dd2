// Wiring PC_COM1..PC_COM4 to UARTs and lines: the values taken apart, the
// standard addresses and IRQs, the BIOS data area's COM words, the board's
// hang-up signals, and the idle work of every line.
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include "pc/dos.h"
#include "pc/idle.h"
#include "pc/line.h"
#include "pc/machine.h"
#include "pc/memory.h"
#include "pc/terminal.h"

namespace pc {
namespace {

constexpr uint16_t kStandardBase[4] = {0x3F8, 0x2F8, 0x3E8, 0x2E8};
constexpr int kStandardIrq[4] = {4, 3, 4, 3};

std::vector<std::unique_ptr<Line>> lines;
int idleHook = -1;
bool signalsInstalled = false;
bool lineOnTerminal = false;

// Set by SIGHUP / SIGTERM; the lines drop their carrier at the next safe
// point that looks at them (a UART status read or idle).
volatile sig_atomic_t hangUpSignal = 0;

// A program that goes on running after the signal (a loop that never
// looks at the carrier) is ended at a safe point once it has had this long
// to end by itself.
constexpr uint64_t kHangUpGraceNanos = 2'000'000'000;
constexpr int kHangUpExitCode = 1;
bool hangUpSeen = false;
uint64_t hangUpSeenAt = 0;
bool endingAfterHangUp = false;

void OnHangUp(int) {
  hangUpSignal = 1;
  NoteLineChange();  // the UARTs look at their lines again
}
// Writing to a caller who closed the pipe gives EPIPE instead of ending
// the door. A handler, not SIG_IGN, so the sysop's shell gets the default.
void OnBrokenPipe(int) {}

// The handlers there were before the lines took the signals over.
struct sigaction savedHangUp {
}, savedTerminate{}, savedBrokenPipe{};

void InstallSignals() {
  struct sigaction action {};
  sigemptyset(&action.sa_mask);
  action.sa_handler = OnHangUp;
  sigaction(SIGHUP, &action, &savedHangUp);
  sigaction(SIGTERM, &action, &savedTerminate);
  action.sa_handler = OnBrokenPipe;
  sigaction(SIGPIPE, &action, &savedBrokenPipe);
  signalsInstalled = true;
}

void RestoreSignals() {
  if (!signalsInstalled) return;
  sigaction(SIGHUP, &savedHangUp, nullptr);
  sigaction(SIGTERM, &savedTerminate, nullptr);
  sigaction(SIGPIPE, &savedBrokenPipe, nullptr);
  signalsInstalled = false;
}

void IdleLines(void*) {
  for (auto& line : lines) {
    LineIdle(*line);
    UartTick(line->uart);
  }
}

bool ParseHex(const std::string& text, uint16_t& value) {
  std::string digits = text;
  if (digits.size() > 2 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X'))
    digits = digits.substr(2);
  if (digits.empty() || digits.size() > 4) return false;
  char* end = nullptr;
  unsigned long v = std::strtoul(digits.c_str(), &end, 16);
  if (*end) return false;
  value = static_cast<uint16_t>(v);
  return true;
}

bool StartsWith(const std::string& text, const char* prefix) {
  return text.compare(0, std::char_traits<char>::length(prefix), prefix) == 0;
}

void UnwireAll() {
  for (auto& line : lines) LineClose(*line);
  lines.clear();
  UartDetachAll();
  if (idleHook >= 0) RemoveIdleHook(idleHook);
  idleHook = -1;
  lineOnTerminal = false;
  SetTerminalClaimedByLine(false);
}

}  // namespace

bool HangUpSignalled() {
  return hangUpSignal != 0;
}

void HangUpSafePoint() {
  if (!hangUpSignal || endingAfterHangUp || ProgramHasEnded()) return;
  const uint64_t now = DeviceNanos();
  if (!hangUpSeen) {
    hangUpSeen = true;
    hangUpSeenAt = now;
    return;
  }
  if (now - hangUpSeenAt < kHangUpGraceNanos) return;
  // Through DOS, so the program-end hooks and the exit chain run as on any
  // other way out.
  endingAfterHangUp = true;
  Exit(kHangUpExitCode);
}

bool ParseLineWiring(const std::string& value, int comIndex, LineWiring& wiring,
                     std::string& error) {
  std::vector<std::string> words;
  size_t start = 0;
  for (;;) {
    size_t comma = value.find(',', start);
    words.push_back(value.substr(start, comma - start));
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  const std::string& kind = words[0];
  wiring = LineWiring{};
  wiring.base = kStandardBase[comIndex];
  wiring.irq = kStandardIrq[comIndex];
  if (kind == "stdio") {
    wiring.kind = LineKind::Stdio;
  } else if (StartsWith(kind, "fd:")) {
    wiring.kind = LineKind::Fd;
    wiring.target = kind.substr(3);
  } else if (StartsWith(kind, "tcp:")) {
    wiring.kind = LineKind::Tcp;
    wiring.target = kind.substr(4);
  } else if (StartsWith(kind, "tcp-listen:")) {
    wiring.kind = LineKind::TcpListen;
    wiring.target = kind.substr(11);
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
  for (size_t i = 1; i < words.size(); ++i) {
    const std::string& w = words[i];
    if (w == "telnet") {
      wiring.telnet = true;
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
      if (w.size() == 4 || *end || irq < 0 || irq > 15) {
        error = "irq= needs a number from 0 to 15, not \"" + w.substr(4) + "\"";
        return false;
      }
      wiring.irq = static_cast<int>(irq);
    } else {
      error = "unknown modifier \"" + w + "\" (telnet, notelnet, utf8, baud, addr=HEX, irq=N)";
      return false;
    }
  }
  return true;
}

void WireComPorts(const Settings& settings) {
  UnwireAll();
  hangUpSignal = 0;
  hangUpSeen = false;
  endingAfterHangUp = false;
  for (int i = 0; i < 4; ++i) PokeWord(kBiosDataSegment, kBdaComBase + 2 * i, 0);
  bool any = false;
  for (int i = 0; i < 4; ++i) {
    const std::string& value = settings.com[i];
    if (value.empty()) continue;
    LineWiring wiring;
    std::string error;
    if (!ParseLineWiring(value, i, wiring, error)) {
      std::fprintf(stderr, "PC_COM%d: %s; COM%d has no UART\n", i + 1, error.c_str(), i + 1);
      continue;
    }
    if (!any && !signalsInstalled) InstallSignals();  // before a tcp-listen wait ends it
    any = true;
    auto line = std::make_unique<Line>();
    line->telnet = wiring.telnet;
    line->utf8 = wiring.utf8;
    bool connected = false;
    switch (wiring.kind) {
      case LineKind::Stdio:
        connected = OpenStdioLine(*line, error);
        if (connected && line->rawFd >= 0) {
          lineOnTerminal = true;
          SetTerminalClaimedByLine(true);
        }
        break;
      case LineKind::Fd:
        connected = OpenFdLine(*line, wiring.target, error);
        break;
      case LineKind::Tcp:
        connected = OpenTcpLine(*line, wiring.target, error);
        break;
      case LineKind::TcpListen:
        connected = OpenListenLine(*line, wiring.target, error);
        break;
      case LineKind::Tty:
        connected = OpenTtyLine(*line, wiring.target, error);
        break;
    }
    // A line that could not be connected is a UART with no carrier.
    if (!connected)
      std::fprintf(stderr, "PC_COM%d: %s; no carrier on COM%d\n", i + 1, error.c_str(), i + 1);
    if (connected) LineConnect(*line);
    line->uart = UartAttach(wiring.base, wiring.irq, LineBackend(*line), wiring.paced);
    if (wiring.base == kStandardBase[i])
      PokeWord(kBiosDataSegment, kBdaComBase + 2 * i, wiring.base);
    lines.push_back(std::move(line));
  }
  if (any)
    idleHook = AddIdleHook(IdleLines, nullptr);
  else
    RestoreSignals();
}

void ShutdownComPorts() {
  for (auto& line : lines) LineClose(*line);
}

bool LineUsesTerminal() {
  return lineOnTerminal;
}

}  // namespace pc
