// A store's files as the shop meets them: any index and data file is
// browsed (pages, products, ordering) by a caller typing the input's keys,
// and the session ends in order when the caller hangs up.
#include <string>

#include "door/caller_output.h"
#include "door/caller_record.h"
#include "door/door_state.h"
#include "door/line_input.h"
#include "fuzz/fuzz_support.h"
#include "pc/dos.h"
#include "pc/dos_files.h"
#include "serial/com_driver.h"
#include "shop/main_menu.h"
#include "shop/shop_settings.h"
#include "shop/shop_state.h"
#include "shop/store_browsing.h"

using namespace door;
using namespace shop;

namespace {

serialtest::MemoryLine* line = nullptr;
std::string keys;

// One key at a time, once the last is taken; then the caller hangs up.
void CallerTypes() {
  line->sent.clear();
  int count = 0;
  serial::ComInCount(1, count);
  if (!line->incoming.empty() || count > 0) return;
  if (keys.empty()) {
    if (line->inputs & pc::kModemDcd) line->DropCarrier();
    return;
  }
  line->Type(keys.substr(0, 1));
  keys.erase(0, 1);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::Input in{data, size};
  keys = in.Part('\0');
  const std::string index = in.Sized();
  const std::string lines = in.Rest();
  fuzz::CleanScratchDirectory();
  fuzz::WriteHostFile("FUZZ.IDX", index);
  fuzz::WriteHostFile("FUZZ.DAT", lines);
  fuzz::BootDoor();
  shop::ResetState();
  line = &fuzz::RemoteCaller();
  callerRecord.graphics = 0;
  callerRecord.sessionDeadline = 1200;
  inputState.inputColour = 10;
  for (std::string& text : shopSettings.remitAddress) text = std::string(25, ' ');
  shopSettings.storeName = "FUZZ";
  fuzz::AtEachWait(CallerTypes, 50000);
  try {
    BrowseStore();
  } catch (const pc::ProgramEnd&) {
  } catch (const pc::DosError&) {
  }
  fuzz::StopWaitHook();
  shop::ResetState();
  pc::FileCloseAll();
  return 0;
}
