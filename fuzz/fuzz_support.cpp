// The fuzz targets' shared pieces (see fuzz_support.h).
#include "fuzz/fuzz_support.h"

#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "door/caller_output.h"
#include "door/caller_record.h"
#include "door/comm_port.h"
#include "door/door_state.h"
#include "door/line_input.h"
#include "door/local_windows.h"
#include "pc/dos.h"
#include "pc/dos_files.h"
#include "pc/idle.h"
#include "pc/machine.h"
#include "serial/com_driver.h"
#include "tests/door_defaults.h"
#include "tests/scratch_root.h"
#include "tests/test_machine.h"

namespace fuzz {

using namespace door;

namespace {

// Empty until EnterScratchDirectory has made the directory, which it does once per process.
std::filesystem::path scratch;
// -1 means no hook is registered, so StopWaitHook can be called at any time, even twice in a row.
int waitHook = -1;
long waitsLeft = 0;
void (*waitStep)() = nullptr;

// The count drops before the step runs: with a limit of 2, two waits run the step and the third
// takes waitsLeft to -1 and ends the program. The hook is removed first, so waits on the way out
// are not counted again.
void AtWait(void*) {
  if (--waitsLeft < 0) {
    StopWaitHook();
    pc::Exit(kWaitLimitExit);
  }
  if (waitStep) waitStep();
}

}  // namespace

// The separator is consumed but not returned; with none left, the part runs to the end of the
// input, and at the end it is empty.
std::string Input::Part(char separator) {
  size_t start = at;
  while (at < size && data[at] != static_cast<uint8_t>(separator)) ++at;
  std::string part(reinterpret_cast<const char*>(data + start), at - start);
  if (at < size) ++at;
  return part;
}

// The bytes 05 01 ask for 261 bytes; a length beyond what is left is cut to the remainder, so any
// input is valid.
std::string Input::Sized() {
  size_t length = Byte();
  length |= static_cast<size_t>(Byte()) << 8;
  if (length > size - at) length = size - at;
  std::string part(reinterpret_cast<const char*>(data + at), length);
  at += length;
  return part;
}

std::string Input::Rest() {
  std::string rest(reinterpret_cast<const char*>(data + at), size - at);
  at = size;
  return rest;
}

void Fail(const std::string& what) {
  std::fprintf(stderr, "oracle failed: %s\n", what.c_str());
  std::fflush(stderr);
  std::abort();
}

void EnterScratchDirectory() {
  if (scratch.empty()) {
    // In memory where the machine has it: the writers sync what they write,
    // and on a disk that was most of a drop-file target's time.
    scratch = testsupport::ScratchRoot() / ("shopwick-fuzz-" + std::to_string(getpid()));
    // A directory left behind by an earlier process with the same id would otherwise bring its
    // files in.
    std::filesystem::remove_all(scratch);
    std::filesystem::create_directories(scratch);
    std::atexit([] {
      // The error code overload keeps a failed removal from throwing during exit.
      std::error_code ignored;
      std::filesystem::remove_all(scratch, ignored);
    });
  }
  std::filesystem::current_path(scratch);
}

void CleanScratchDirectory() {
  EnterScratchDirectory();
  for (const auto& entry : std::filesystem::directory_iterator(scratch))
    std::filesystem::remove_all(entry.path());
}

void WriteHostFile(const std::string& name, const std::string& bytes) {
  std::ofstream(name, std::ios::binary | std::ios::trunc) << bytes;
}

std::string ReadHostFile(const std::string& name) {
  std::ifstream in(name, std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

void BootDoor(const pc::Settings& settings) {
  // The door's ends write the sysop's log in the working directory.
  EnterScratchDirectory();
  StopWaitHook();
  pc::FileCloseAll();
  testsupport::BootTestMachine(settings);
  serial::ResetState();
  door::ResetState();
  testsupport::SetDoorDefaults();
}

// The descriptors are static and outlive each call, while the settings are built anew; ports
// beyond the fourth are ignored.
pc::Settings WiredPorts(int ports) {
  static int ours[4] = {-1, -1, -1, -1}, peers[4] = {-1, -1, -1, -1};
  pc::Settings settings;
  for (int i = 0; i < ports && i < 4; ++i) {
    if (ours[i] < 0) {
      int fds[2];
      if (socketpair(AF_UNIX, SOCK_STREAM, 0, fds) != 0) Fail("no socket pair");
      ours[i] = fds[0];
      peers[i] = fds[1];
    }
    char buffer[65536];
    // MSG_DONTWAIT ends the loop once the peer has nothing queued, instead of blocking.
    while (recv(peers[i], buffer, sizeof buffer, MSG_DONTWAIT) > 0) {
    }
    settings.com[i] = "fd:" + std::to_string(ours[i]) + ",notelnet";
  }
  return settings;
}

// The line is one static object, so each call wipes what an earlier reference showed.
serialtest::MemoryLine& RemoteCaller() {
  static serialtest::MemoryLine line;
  line = serialtest::MemoryLine{};
  line.Attach(0x3F8, 4);
  callerRecord.connectSpeed = 2400;
  callerRecord.comPort = 1;
  callerRecord.comName = "COM1:";
  callerRecord.dataBits = 8;
  OpenCommPort("", "");
  return line;
}

void AtEachWait(void (*step)(), long limit) {
  // Must come before the assignments, because it clears waitStep; it also keeps a single hook
  // registered.
  StopWaitHook();
  waitStep = step;
  waitsLeft = limit;
  waitHook = pc::AddIdleHook(AtWait, nullptr);
}

void StopWaitHook() {
  if (waitHook >= 0 && std::getenv("FUZZ_DEBUG"))
    std::fprintf(stderr, "waits left %ld\n", waitsLeft);
  if (waitHook >= 0) pc::RemoveIdleHook(waitHook);
  waitHook = -1;
  waitStep = nullptr;
}

}  // namespace fuzz
