// Start-up failures: each message where the sysop and the caller see it,
// a moment for the caller to read it, and the program's end with its code.
#include "door/startup_failure.h"

#include <cstdint>
#include <string>

#include "door/caller_line.h"
#include "door/caller_output.h"
#include "door/caller_record.h"
#include "door/comm_port.h"
#include "door/door_state.h"
#include "door/local_windows.h"
#include "door/session_end.h"
#include "pc/bios.h"
#include "pc/clock.h"
#include "pc/com_wiring.h"
#include "pc/dos.h"
#include "pc/idle.h"
#include "pc/machine.h"
#include "pc/sysop_log.h"
#include "serial/com_driver.h"

namespace door {

namespace {

constexpr uint64_t kReadingNanos = 10'000'000'000;  // for the caller to read them

// Door time, so a test steps it.
uint64_t Now() {
  return pc::ClockNanos();
}

void SendForMessages(const std::string& bytes) {
  const int port = doorSession.messagePort;
  if (serial::ComWrite(port, bytes) != serial::kComOk) return;
  for (;;) {
    int sent = 0, queued = 0;
    if (serial::ComOutStatus(port, sent, queued) != serial::kComOk || queued == 0) return;
    pc::Idle();
  }
}

// Every start-up message passes here: the caller's line when it is known,
// the local screen, standard error unless that is the caller's line, and
// the sysop's log.
void TellStartup(const std::string& text, int fg) {
  if (doorSession.portOpen) {
    PrintLine(text, {.colour = fg, .newlines = 1});
  } else {
    WinSetAttribute(kMainWindow, ColorAttribute(fg, 0));
    WinWrite(kMainWindow, text + "\r\n");
    if (doorSession.messagePort) SendForMessages(text + "\r\n");
  }
  pc::LogEvent("Start-up: " + text);
  // Once the terminal has its own screen back when the sysop's screen is
  // up, so that it stays readable there.
  pc::SysopStandardError(text, true);
}

// A caller who has been told waits for a key (his or the sysop's), a
// hang-up or kReadingNanos, so the board does not take the words away
// before he has read them.
void AwaitReading(int port) {
  const uint64_t until = Now() + kReadingNanos;
  for (;;) {
    if (pc::BiosKeyWaiting()) {
      pc::BiosReadKey();
      return;
    }
    int count = 0;
    if (serial::ComInCount(port, count) != serial::kComOk || count > 0) return;
    serial::ModemStatus status{};
    if (ComModemStatus(port, status) != serial::kComOk || !status.dcd) return;
    if (Now() >= until) return;
    pc::WakeAt(until);
    pc::Idle();
  }
}

}  // namespace

void StartupMessage(const std::string& text, int fg) {
  if (doorSession.preflight) {
    doorSession.heldMessages.push_back(text);
    return;
  }
  if (!doorSession.portOpen && !doorSession.messagePortSought) {
    doorSession.messagePortSought = true;
    // The drop file's port, COM1 before the file is read. When start-up
    // fails before that port was opened, the caller's line is handed over
    // here, as far as it is known.
    const int comPort = callerRecord.comPort;
    const int port = comPort >= 1 && comPort <= 4 ? comPort : 1;
    HandOverCallerLine(port);
    doorSession.messagePort = OpenPortForMessages(port);
    pc::SetLogStderrIsCallers(pc::StandardErrorIsCallerLine());
  }
  TellStartup(text, fg);
}

void StartupFailed(int exitCode) {
  if (doorSession.portOpen) {
    AwaitReading(callerRecord.comPort);
    if (!CarrierPresent()) MarkLocalSession();  // the port is the driver's to restore
    CloseDoor(exitCode);
  }
  if (doorSession.messagePort) {
    AwaitReading(doorSession.messagePort);
    serial::ComClose(doorSession.messagePort);
  }
  pc::LogEvent("Start-up failed, exit code " + std::to_string(exitCode));
  pc::Exit(exitCode);
}

}  // namespace door
