// The machine as a whole: settings from the environment, boot, the exit
// chain, the way a program runs on the machine and every way it ends.
#include "pc/machine.h"

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <vector>

#include "pc/bios.h"
#include "pc/bios_services.h"
#include "pc/clock.h"
#include "pc/com_settings.h"
#include "pc/com_wiring.h"
#include "pc/devices.h"
#include "pc/display.h"
#include "pc/dos.h"
#include "pc/dos_files.h"
#include "pc/idle.h"
#include "pc/interrupts.h"
#include "pc/line_choice.h"
#include "pc/memory.h"
#include "pc/observer.h"
#include "pc/pc_state.h"
#include "pc/pic.h"
#include "pc/ports.h"
#include "pc/speaker.h"
#include "pc/sysop_log.h"
#include "pc/terminal.h"

namespace pc {

namespace {

// An AT with one diskette drive; the display bits (4-5) are the video
// BIOS's to set.
constexpr uint16_t kEquipmentWord = 0x0001;
constexpr uint16_t kColourCrtPort = 0x3D4;

struct MachineState {
  Settings settings;
  std::string commandTail;
  std::vector<void (*)()> exitChain;
  bool exitChainRun = false;
  bool shutDown = false;
  int exitCode = 0;
  std::string messagesAfterExit;
  std::string programName = "the program";  // for its messages: argv[0]'s last part
};

MachineState machine;

// Kept for the whole process, whatever boots come.
struct ProcessState {
  bool shutdownAtExit = false;  // Shutdown registered with std::atexit
};
ProcessState process;

}  // namespace

Observer observer;

namespace {

std::string Environment(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

void RunExitChain() {
  if (machine.exitChainRun) return;
  machine.exitChainRun = true;
  // A function may register another; it runs too, before the older ones.
  while (!machine.exitChain.empty()) {
    void (*function)() = machine.exitChain.back();
    machine.exitChain.pop_back();
    try {
      function();
    } catch (const ProgramEnd&) {
    }
  }
}

void ShutdownAtProcessExit() {
  Shutdown();
}

void WriteBiosDataArea() {
  PokeWord(kBiosDataSegment, kBdaEquipment, kEquipmentWord);
  PokeWord(kBiosDataSegment, kBdaScreenWidth, 80);
  PokeWord(kBiosDataSegment, kBdaCrtPort, kColourCrtPort);
}

// A run-time error: in the log, on standard error unless that is the
// caller's line (after the end while the sysop's screen is up), and on the
// screen.
void Message(const std::string& text) {
  TellSysop(text, true);
  // The sysop's screen shows it too, on a line of its own.
  BiosTeletype('\r');
  BiosTeletype('\n');
  for (char c : text) BiosTeletype(uint8_t(c));
  BiosTeletype('\r');
  BiosTeletype('\n');
}

// "Run-time error: File not found (DOS error 2) in ORDER.INF"
std::string RunTimeErrorText(const DosError& error) {
  std::string text = "Run-time error: " + DosErrorMessage(DosError(error.code, ""));
  if (!error.file.empty()) text += " in " + error.file;
  return text;
}

// An argument as a word of the command tail. One with blanks in it (a drop
// file's path), an empty one (a board's variable with no value) and one
// with a double quote in it go in double quotes, a quote inside doubled, so
// that each stays one word as written.
std::string TailWord(const std::string& argument) {
  if (!argument.empty() && argument.find_first_of(" \"") == std::string::npos) return argument;
  std::string word = "\"";
  for (char c : argument) word += c == '"' ? std::string("\"\"") : std::string(1, c);
  return word + '"';
}

}  // namespace

Settings SettingsFromEnvironment() {
  Settings s;
  if (const std::string display = Environment("PC_DISPLAY"); !display.empty()) s.display = display;
  s.keys = Environment("PC_KEYS");
  s.screenDump = Environment("PC_SCREEN_DUMP");
  s.clock = Environment("PC_CLOCK");
  s.date = Environment("PC_DATE");
  s.share = Environment("PC_SHARE") == "1";
  s.mono = Environment("PC_VIDEO") == "mono";
  for (int i = 0; i < 4; ++i) s.com[i] = Environment(("PC_COM" + std::to_string(i + 1)).c_str());
  s.shell = Environment("COMSPEC");
  if (s.shell.empty()) s.shell = Environment("SHELL");
  s.stdioLine = true;
  return s;
}

void MachineReset() {
  machine = MachineState{};
  observer = Observer{};
}

void Boot(const Settings& settings) {
  ResetState();
  machine.settings = settings;
  if (settings.observer) observer = *settings.observer;
  AttachHostTime(settings.hostTime);
  // Parsed once: the display and the wiring both read them. A program
  // with no caller has no line, whatever PC_COMn says.
  const ComSettings com =
      settings.kind == ProgramKind::SysopOnly ? ComSettings{} : ParseComSettings(settings);

  WriteBiosDataArea();
  BiosServicesBoot();
  DosBoot(settings);
  PicBoot();
  SpeakerBoot();
  ClockBoot(settings.clock, settings.date);
  // Manual before any device or line looks at it.
  if (settings.manualClock) {
    Date date{2026, 12, 22};
    double start = 12 * 3600;
    if (!settings.date.empty()) date = ClockDate();
    if (!settings.clock.empty()) start = ClockSeconds();
    SetManualClock(start, date);
  }

  VideoBiosBoot(settings);
  KeyboardBoot(settings);
  DisplayBoot(settings, com);
  SysopLogBoot();
  WireComPorts(com);
  LineChoiceBoot(settings);
}

void AtExit(void (*function)()) {
  machine.exitChain.push_back(function);
}

void MessageAfterExit(const std::string& text) {
  machine.messagesAfterExit += text + "\n";
}

const std::string& CommandTail() {
  return machine.commandTail;
}

void Shutdown() {
  if (machine.shutDown) return;
  machine.shutDown = true;
  // Every way out ends through 21h 4Ch, so hooks on it see the end.
  if (!ProgramHasEnded()) {
    try {
      Exit(machine.exitCode);
    } catch (const ProgramEnd&) {
    } catch (const std::exception&) {
    }
  }
  try {
    RunExitChain();
  } catch (const std::exception& error) {
    TellSysop(std::string("Run-time error: ") + error.what(), true);
  }
  ShutdownComPorts();
  DisplayShutdown(machine.settings.screenDump);
  FilesReset();
  std::fputs(machine.messagesAfterExit.c_str(), stderr);
  std::fflush(stderr);
  machine.messagesAfterExit.clear();
}

void EndForWantOfKeys() {
  if (machine.settings.kind != ProgramKind::SysopOnly) Exit(255);
  const std::string& name = machine.programName;
  if (BiosScriptKeysLeft() == 0 && !machine.settings.keys.empty())
    MessageAfterExit(name + ": the keys of PC_KEYS ran out, and no terminal can type more");
  else if (TerminalPresent())
    MessageAfterExit(name + ": no keys come from the terminal");
  else
    MessageAfterExit(name + ": no terminal to run on (start it on one; over ssh, use ssh -t)");
  Exit(1);
}

int RunProgram(int (*programMain)(const std::string& commandTail), int argc, char** argv,
               ProgramKind kind) {
  std::string name = machine.programName;
  if (argc > 0 && argv[0]) {
    const std::string path = argv[0];
    name = path.substr(path.find_last_of('/') + 1);
  }
  std::string tail;
  for (int i = 1; i < argc; ++i) {
    if (i > 1) tail += ' ';
    tail += TailWord(argv[i]);
  }
  if (!process.shutdownAtExit) {
    process.shutdownAtExit = true;
    std::atexit(ShutdownAtProcessExit);
  }

  int code = 0;
  try {
    Settings settings = SettingsFromEnvironment();
    settings.kind = kind;
    Boot(settings);
    machine.programName = name;
    machine.commandTail = tail;
    code = programMain(machine.commandTail);
    machine.exitCode = code;
    // A return from the main routine ends through DOS as well.
    Exit(code);
  } catch (const ProgramEnd& end) {
    code = end.code;
  } catch (const DosError& error) {
    Message(RunTimeErrorText(error));
    code = 1;
  } catch (const std::exception& error) {
    Message(std::string("Run-time error: ") + error.what());
    code = 1;
  }
  machine.exitCode = code;
  try {
    Shutdown();
  } catch (const DosError& error) {
    TellSysop(RunTimeErrorText(error), false);
  } catch (const std::exception& error) {
    TellSysop(std::string("Run-time error: ") + error.what(), false);
  }
  return code;
}

}  // namespace pc
