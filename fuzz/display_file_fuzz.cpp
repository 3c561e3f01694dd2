// Display files: any file is shown page by page, with the paging prompts
// answered from the input, and the door goes on afterwards.
#include <string>

#include "door/caller_output.h"
#include "door/caller_record.h"
#include "door/display_files.h"
#include "fuzz/fuzz_support.h"
#include "pc/dos.h"
#include "pc/dos_files.h"

namespace {

RemoteTestLine line;
std::string answers;

void Answer() {
  if (!line.typed.empty()) return;
  if (answers.empty()) {
    line.typed = "\r";
    return;
  }
  line.typed = answers.substr(0, 1);
  answers.erase(0, 1);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::Input in{data, size};
  const uint8_t how = in.Byte();
  answers = in.Part('\0');
  const std::string file = in.Rest();
  fuzz::CleanScratchDirectory();
  fuzz::WriteHostFile("SHOWN", file);
  if (how & 8) fuzz::WriteHostFile("SHOWNG", file + "\x1b[0m");
  fuzz::BootDoor();
  line = RemoteTestLine{};
  callerRecord.connectSpeed = 2400;
  callerRecord.comPort = 1;
  callerRecord.graphics = (how >> 4) & 1;
  remoteTestLine = &line;
  fuzz::AtEachWait(Answer, 20000);
  try {
    ShowFile("Shown", how & 1, (how >> 1) & 1, (how >> 2) & 1);
  } catch (const pc::ProgramEnd&) {
  } catch (const pc::DosError&) {
  }
  fuzz::StopWaitHook();
  remoteTestLine = nullptr;
  pc::FileCloseAll();
  return 0;
}
