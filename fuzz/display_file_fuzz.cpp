// Display files: any file is shown page by page to a remote caller, with
// the paging prompts answered from the input, and the door goes on
// afterwards.
#include <string>

#include "door/caller_output.h"
#include "door/caller_record.h"
#include "door/display_files.h"
#include "door/door_state.h"
#include "fuzz/fuzz_support.h"
#include "pc/dos.h"
#include "pc/dos_files.h"
#include "serial/com_driver.h"

using namespace door;

namespace {

serialtest::MemoryLine* line = nullptr;
std::string answers;

// One answer at a time, once the last is taken; Enter when they run out.
void Answer() {
  line->sent.clear();
  int count = 0;
  serial::ComInCount(1, count);
  if (!line->incoming.empty() || count > 0) return;
  if (answers.empty()) {
    line->Type("\r");
    return;
  }
  line->Type(answers.substr(0, 1));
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
  line = &fuzz::RemoteCaller();
  callerRecord.graphics = (how >> 4) & 1;
  fuzz::AtEachWait(Answer, 20000);
  try {
    ShowFile("Shown", {.graphicsVariant = (how & 1) != 0,
                       .morePrompts = ((how >> 1) & 1) != 0,
                       .pressAtEnd = ((how >> 2) & 1) != 0});
  } catch (const pc::ProgramEnd&) {
  } catch (const pc::DosError&) {
  }
  fuzz::StopWaitHook();
  pc::FileCloseAll();
  return 0;
}
