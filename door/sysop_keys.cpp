// The sysop's keys during a session: the board's switches, the caller sent
// back to the board, and a DOS shell with the screen saved and restored.
#include "door/sysop_keys.h"

#include <cstdint>

#include "door/caller_output.h"
#include "door/caller_record.h"
#include "door/door_state.h"
#include "door/line_input.h"
#include "door/session_end.h"
#include "door/status_line.h"
#include "pc/dos.h"
#include "pc/dos_files.h"
#include "pc/memory.h"
#include "serial/com_driver.h"

namespace door {

namespace {

constexpr const char* kScreenSaveFile = "LK40.BSV";
constexpr int kScreenBytes = 4000;  // 25 rows of 80 character and attribute pairs

// Scan codes of the extended keys.
constexpr uint8_t kF3 = 0x3D, kF4 = 0x3E, kF5 = 0x3F, kF7 = 0x41, kF8 = 0x42;
constexpr uint8_t kAltX = 0x2D, kAltN = 0x31;

// -1 becomes 0 and 0 becomes -1; any other value is left alone. Gives
// whether the switch changed.
bool Toggle(int16_t& value) {
  if (value == -1)
    value = 0;
  else if (value == 0)
    value = -1;
  else
    return false;
  return true;
}

void ToggleAndShow(int16_t& value) {
  if (Toggle(value)) ShowStatusLine();
}

// One request for after the call switches the other off; a request holding
// neither -1 nor 0 is left alone, and so is the other one.
void ToggleRequest(int16_t& request, int16_t& other) {
  if (!Toggle(request)) return;
  other = 0;
  ShowStatusLine();
}

[[noreturn]] void ReturnToBoard() {
  NewLines(3);
  PrintLine("Sysop requested you return to PCBoard...",
            {.colour = 12, .newlines = 1, .beep = true});
  doorSession.sessionEnd = "the sysop sent the caller back";
  CloseDoor();
}

void DosShell(long& inactivityDeadline) {
  NewLines(2);
  PrintLine("Sysop has exited to DOS, please wait...", {.colour = 11, .newlines = 1});
  SaveScreen();
  serial::ComSuspend(callerRecord.comPort);  // results ignored: a local session has no port
  pc::DosExecShell();                        // a shell that cannot start just returns
  serial::ComResume(callerRecord.comPort);
  RestoreScreen();
  NewLines(2);
  PrintLine("Thank you for waiting!", {.colour = 11, .newlines = 1});
  // The sysop's time away is not the caller's inactivity.
  inactivityDeadline = CurrentSecondOfDay() + inputState.keyboardTimeout;
}

}  // namespace

void SysopKey(const std::string& key, long& inactivityDeadline) {
  if (key.size() != 2 || key[0] != '\0') return;
  switch (static_cast<uint8_t>(key[1])) {
    case kF8:
      ReturnToBoard();
    case kF3:
      ToggleAndShow(callerRecord.printerFlag);
      break;
    case kF4:
      ToggleAndShow(callerRecord.pageBell);
      break;
    case kF5:
      DosShell(inactivityDeadline);
      break;
    case kF7:
      ToggleAndShow(callerRecord.callerAlarm);
      break;
    case kAltX:
      ToggleRequest(callerRecord.exitAfterCall, callerRecord.sysopNext);
      break;
    case kAltN:
      ToggleRequest(callerRecord.sysopNext, callerRecord.exitAfterCall);
      break;
    default:
      break;  // any other extended key is ignored
  }
}

void SaveScreen() {
  std::string file(7, '\0');
  file[0] = static_cast<char>(0xFD);
  file[1] = static_cast<char>(doorSession.videoSegment & 0xFF);
  file[2] = static_cast<char>(doorSession.videoSegment >> 8);
  file[3] = file[4] = 0;  // offset 0
  file[5] = static_cast<char>(kScreenBytes & 0xFF);
  file[6] = static_cast<char>(kScreenBytes >> 8);
  for (int i = 0; i < kScreenBytes; ++i)
    file += static_cast<char>(pc::Peek(doorSession.videoSegment, static_cast<uint16_t>(i)));
  int handle = pc::FileOpen(kScreenSaveFile, pc::FileMode::Output);
  pc::FileWrite(handle, file);
  pc::FileClose(handle);
}

void RestoreScreen() {
  int handle = pc::FileOpen(kScreenSaveFile, pc::FileMode::Binary);
  std::string file = pc::FileReadAt(handle, 0, pc::FileLength(handle));
  pc::FileClose(handle);
  if (file.size() >= 7) {
    auto word = [&](size_t at) {
      return static_cast<uint16_t>(static_cast<uint8_t>(file[at]) |
                                   static_cast<uint8_t>(file[at + 1]) << 8);
    };
    uint16_t segment = word(1), offset = word(3), length = word(5);
    for (size_t i = 0; i < length && 7 + i < file.size(); ++i)
      pc::Poke(segment, static_cast<uint16_t>(offset + i), static_cast<uint8_t>(file[7 + i]));
  }
  pc::FileDelete(kScreenSaveFile);
}

}  // namespace door
