// Colour codes and macros in door texts: every text is read as pieces that
// each take their own characters and together take the whole text; printing
// it to a remote caller (prompts answered) ends in order.
#include <string>

#include "door/caller_output.h"
#include "door/caller_record.h"
#include "door/display_files.h"
#include "door/door_state.h"
#include "fuzz/fuzz_support.h"
#include "pc/bios.h"
#include "pc/dos.h"
#include "pc/keyboard.h"
#include "serial/com_driver.h"

using namespace door;

namespace {

serialtest::MemoryLine* line = nullptr;

// The caller presses Enter at every prompt; what the door sends is dropped.
void AnswerPrompts() {
  if (!line) return;
  line->sent.clear();
  int count = 0;
  serial::ComInCount(1, count);
  if (line->incoming.empty() && count == 0) line->Type("\r");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::Input in{data, size};
  const uint8_t how = in.Byte();
  const std::string text = in.Rest();

  fuzz::BootDoor();
  line = (how & 1) ? &fuzz::RemoteCaller() : nullptr;
  callerRecord.graphics = (how >> 1) & 1;
  fuzz::AtEachWait(AnswerPrompts, 10000);
  try {
    size_t at = 0;
    while (at < text.size()) {
      TextPiece piece = ReadTextPiece(text, at);
      fuzz::Check(piece.length > 0, "a piece that takes no character");
      fuzz::Check(piece.length <= text.size() - at, "a piece past the end of the text");
      if (piece.kind == TextPieceKind::Macro && (how & 0x80))
        ExpandMacro(text.substr(at, piece.length));
      at += piece.length;
    }
    if (how & 4)
      PrintCodes(text);
    else
      PrintLine(text, {.colour = (how >> 6) ? 14 : kKeepColour,
                       .newlines = (how >> 4) & 3,
                       .beep = ((how >> 3) & 1) != 0});
  } catch (const pc::ProgramEnd&) {
  } catch (const pc::DosError& e) {
    fuzz::Fail("printing a text ended in a run-time error on " + e.file);
  }
  fuzz::StopWaitHook();
  line = nullptr;
  return 0;
}
