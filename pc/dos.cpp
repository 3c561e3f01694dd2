// DOS's register services (20h, 21h, 2Fh) and the plain ones other than
// files: version, line input, the command interpreter.
#include "pc/dos.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <climits>

#include "pc/bios.h"
#include "pc/bits.h"
#include "pc/com_wiring.h"
#include "pc/detached_command.h"
#include "pc/devices.h"
#include "pc/display.h"
#include "pc/idle.h"
#include "pc/interrupts.h"
#include "pc/keyboard.h"
#include "pc/machine.h"
#include "pc/terminal.h"

namespace pc {

namespace {

constexpr int kDosInvalidFunction = 1;
constexpr int kDosNotEnoughMemory = 8;

struct DosState {
  bool share = false;  // PC_SHARE=1: the file-sharing support answers 2Fh
  std::string shell;   // COMSPEC or SHELL; empty: /bin/sh
  // Set while the termination of a child started through 4Bh goes down the
  // 21h chain: the default handler then lets it return instead of ending
  // this program.
  bool childEnding = false;
  uint8_t childCode = 0;  // for 4Dh
  bool programEnded = false;
};

DosState dos;

void Fail(Registers& regs, int error) {
  regs.ax = uint16_t(error);
  regs.carry = true;
}

// 00h, 4Ch and int 20h.
void Terminate(uint8_t code) {
  if (dos.childEnding) {
    dos.childEnding = false;
    dos.childCode = code;
    return;
  }
  dos.programEnded = true;
  throw ProgramEnd{code};
}

// Clears the mark on every way out, should a hook end the program instead.
struct ChildEnding {
  ChildEnding() { dos.childEnding = true; }
  ~ChildEnding() { dos.childEnding = false; }
};

// Like system(): the keys the sysop types for the child's signals are the
// child's business, not this program's, while it runs.
struct InterruptKeysIgnored {
  struct sigaction savedInt {};
  struct sigaction savedQuit {};
  InterruptKeysIgnored() {
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGINT, &ignore, &savedInt);
    sigaction(SIGQUIT, &ignore, &savedQuit);
  }
  ~InterruptKeysIgnored() {
    sigaction(SIGINT, &savedInt, nullptr);
    sigaction(SIGQUIT, &savedQuit, nullptr);
  }
  InterruptKeysIgnored(const InterruptKeysIgnored&) = delete;
  InterruptKeysIgnored& operator=(const InterruptKeysIgnored&) = delete;
};

// In the child: the terminal as its standard handles, nothing else open
// but the report pipe, signals at their defaults, then the shell.
[[noreturn]] void ExecShell(const std::string& shell, int terminal, int report) {
  for (int fd = 0; fd <= 2; ++fd) {
    if (terminal == fd)
      fcntl(fd, F_SETFD, 0);
    else
      dup2(terminal, fd);
  }
  const unsigned writeEnd = unsigned(report);  // >= 3: 0-2 are open
  CloseChildDescriptors(3, writeEnd - 1);
  CloseChildDescriptors(writeEnd + 1, ~0u);
  for (int sig : {SIGINT, SIGQUIT, SIGHUP, SIGTERM, SIGPIPE, SIGCHLD}) signal(sig, SIG_DFL);
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
  execl(shell.c_str(), shell.c_str(), static_cast<char*>(nullptr));
  const int failure = errno;
  if (write(int(writeEnd), &failure, sizeof failure) < 0) {
  }
  _exit(127);
}

// The started child's end: its exit code, or -1 with `error` when the
// report pipe says the shell could not be started.
int AwaitShell(pid_t pid, int report, int& error) {
  int failure = 0;
  ssize_t got;
  do got = read(report, &failure, sizeof failure);
  while (got < 0 && errno == EINTR);
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  if (got == sizeof failure) {
    error = failure == ENOENT || failure == ENOTDIR ? kDosFileNotFound : kDosAccessDenied;
    return -1;
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// The command interpreter as a real child on the sysop's terminal. Its
// standard handles are that terminal and it inherits nothing else: never
// the caller's line. Gives the child's exit code, or -1 with `error`.
int RunShell(int& error) {
  const std::string shell = dos.shell.empty() ? "/bin/sh" : dos.shell;
  const int terminal = TerminalFd();
  if (terminal < 0) {
    error = kDosFileNotFound;
    return -1;
  }
  // The child reports a failed exec through this pipe (closed by the exec).
  int report[2];
  if (pipe2(report, O_CLOEXEC) != 0) {
    error = kDosNotEnoughMemory;
    return -1;
  }
  const InterruptKeysIgnored ignored;
  const pid_t pid = fork();
  if (pid == 0) ExecShell(shell, terminal, report[1]);
  close(report[1]);
  int code = -1;
  if (pid < 0)
    error = kDosNotEnoughMemory;
  else
    code = AwaitShell(pid, report[0], error);
  close(report[0]);
  return code;
}

// 4Bh/00h. The program name and parameter block are not looked at: the
// command interpreter is the only program this machine starts.
void Exec(Registers& regs) {
  if (regs.al() != 0x00) return Fail(regs, kDosInvalidFunction);
  // While the child runs nothing idles: collected line output goes out now
  // (the caller's "please wait"), not when the child is done.
  RunIdleHooks();
  if (!DisplaySuspendTerminal()) return Fail(regs, kDosFileNotFound);
  int error = 0;
  const int code = RunShell(error);
  ComLinesAfterChild();
  DisplayResumeTerminal();
  if (code < 0) return Fail(regs, error);
  // The child's own end, seen by every hook on 21h before 4Bh returns.
  {
    ChildEnding mark;
    Registers end;
    end.ax = uint16_t(0x4C00 | (code & 0xFF));
    Int(0x21, end);
  }
  regs.carry = false;
}

void DosServices(Registers& regs) {
  Sti();  // DOS takes interrupts while it works
  switch (regs.ah()) {
    case 0x00:
      return Terminate(0);
    case 0x25:
      SetVector(regs.al(), {regs.ds, regs.dx});
      return;
    case 0x2B:  // set date: this machine's date cannot be set (and no DESQview)
      regs.setAl(0xFF);
      return;
    case 0x30:
      regs.ax = DosVersion();
      regs.bx = 0;
      regs.cx = 0;
      return;
    case 0x35: {
      const FarPointer vector = GetVector(regs.al());
      regs.es = vector.segment;
      regs.bx = vector.offset;
      return;
    }
    case 0x44:
      if (regs.al() != 0x0B) return Fail(regs, kDosInvalidFunction);
      regs.carry = false;  // nothing to retry: see dos.h
      return;
    case 0x4B:
      return Exec(regs);
    case 0x4C:
      return Terminate(regs.al());
    case 0x4D:
      regs.ax = dos.childCode;
      return;
    default:
      regs.setAl(0);
      Fail(regs, kDosInvalidFunction);
  }
}

void ProgramTerminate(Registers&) {
  Terminate(0);
}

void Multiplex(Registers& regs) {
  if (regs.ax == 0x1000) regs.setAl(dos.share ? 0xFF : 0x00);
}

}  // namespace

void DosReset() {
  dos = DosState{};
}

void DosBoot(const Settings& settings) {
  dos.share = settings.share;
  dos.shell = settings.shell;
  SetVector(0x20, RegisterEntry(ProgramTerminate));
  SetVector(0x21, RegisterEntry(DosServices));
  SetVector(0x2F, RegisterEntry(Multiplex));
}

void Exit(int code) {
  Registers regs;
  regs.ax = uint16_t(0x4C00 | (code & 0xFF));
  Int(0x21, regs);
  // A hook swallowed the termination; the program ends all the same.
  dos.programEnded = true;
  throw ProgramEnd{code & 0xFF};
}

bool ProgramHasEnded() {
  return dos.programEnded;
}

uint16_t DosVersion() {
  return 0x0005;
}

std::string DosLineInput(int maxLength) {
  if (maxLength < 0) maxLength = 0;
  std::string line;
  for (;;) {
    if (!BiosKeyWaiting()) {
      // No key can come any more (no sysop terminal, or it hung up, and the
      // key script is all typed): the line ends here instead of waiting for
      // ever. The waiting service idles while keys may still come.
      if (BiosKeyCount() == 0 && BiosScriptKeysLeft() == 0 && TerminalInputEnded()) return line;
      continue;
    }
    const uint16_t key = BiosReadKey();
    const uint8_t ascii = LowByte(key);
    if (ascii == '\r') {
      BiosTeletype('\r');
      return line;
    }
    if (ascii == '\b') {
      if (line.empty()) continue;
      line.pop_back();
      BiosTeletype('\b');
      BiosTeletype(' ');
      BiosTeletype('\b');
      continue;
    }
    if (ascii < 0x20 || ascii == 0x7F) continue;  // extended and control keys
    if (int(line.size()) >= maxLength) {
      BiosTeletype(0x07);
      continue;
    }
    line += char(ascii);
    BiosTeletype(ascii);
  }
}

int DosExecShell() {
  Registers regs;
  regs.ax = 0x4B00;
  Int(0x21, regs);
  return regs.carry ? regs.ax : 0;
}

}  // namespace pc
