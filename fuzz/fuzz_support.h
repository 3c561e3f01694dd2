// What the fuzz targets share: the input cut into parts, a scratch working
// directory per process, a door machine booted as the door tests boot it,
// and the check that stops a target when an oracle fails.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "pc/machine.h"
#include "tests/serial/memory_line.h"

namespace fuzz {

// Reads a fuzz input from the front: small numbers, and parts up to a
// separator byte, so that the seed files stay readable.
struct Input {
  const uint8_t* data;
  size_t size;
  size_t at = 0;
  uint8_t Byte() { return at < size ? data[at++] : 0; }
  // Up to the next `separator` (not included) or the end.
  std::string Part(char separator);
  std::string Rest();
  // A length (two bytes, low first) and that many bytes: a binary part.
  std::string Sized();
  bool Empty() const { return at >= size; }
};

// An oracle failed: the message to standard error, then abort (libFuzzer
// keeps the input as a crash).
[[noreturn]] void Fail(const std::string& what);
inline void Check(bool ok, const std::string& what) {
  if (!ok) Fail(what);
}

// The process's own empty directory, made current on first use; Clean()
// empties it again between inputs.
void EnterScratchDirectory();
void CleanScratchDirectory();
void WriteHostFile(const std::string& name, const std::string& bytes);
std::string ReadHostFile(const std::string& name);

// A fresh machine (no display, manual clock at 12:00:00 on 2026-12-22) and
// the door's records as start-up leaves them for a local caller: both
// windows, 60 minutes left; the scratch directory the working one.
void BootDoor(const pc::Settings& settings = pc::Settings{});

// Settings with COM1 to COM`ports` wired to socket pairs the process holds
// (made once; what the door sent is thrown away at each call). A wired
// port is never wired again, so no drop file or command line can put the
// caller's line on a descriptor of the fuzzer's or on the network.
pc::Settings WiredPorts(int ports);

// Makes the caller remote, at 2400 bit/s on COM1: the real driver and UART
// on a line in memory, the port opened as start-up opens it. After BootDoor.
serialtest::MemoryLine& RemoteCaller();

// Every wait of the program ends with a key or the caller going: at each
// wait the hook runs `step`; a program that waits more than `limit` times
// is ended (ProgramEnd with code 250), so a target cannot hang.
void AtEachWait(void (*step)(), long limit = 200000);
void StopWaitHook();
constexpr int kWaitLimitExit = 250;

}  // namespace fuzz
