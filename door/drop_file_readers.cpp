// The drop-file readers: the steps every one takes around its format's
// fields (drop_file_formats.cpp): the file found and read, the caller's
// name split, the -COM line and node, the caller's line handed to the
// machine and the port opened for a remote caller, and the session clock
// started.
#include "door/drop_file_readers.h"

#include <cstdint>

#include "door/caller_line.h"
#include "door/caller_output.h"
#include "door/caller_record.h"
#include "door/comm_port.h"
#include "door/door_init.h"
#include "door/door_state.h"
#include "door/dos_services.h"
#include "door/drop_file_formats.h"
#include "door/startup_failure.h"
#include "pc/dos.h"
#include "pc/dos_files.h"

namespace door {

namespace {

void SplitCallerName() {
  CallerRecord& c = callerRecord;
  size_t blank = c.callerName.find(' ');
  if (blank == std::string::npos) {
    c.firstName = c.callerName;
    c.lastName.clear();
  } else {
    c.firstName = c.callerName.substr(0, blank);
    c.lastName = c.callerName.substr(blank + 1);
  }
}

// The steps every reader shares around its own part.
void ReadDropFile(const std::string& irqOption, const std::string& addrOption,
                  void (*readFormat)(const std::string& path), bool fullName,
                  bool boardKeepsNoSwitches) {
  CallerRecord& c = callerRecord;
  doorSession.sysopFullName = doorSession.sysopFirstName + " " + doorSession.sysopLastName;
  c.dataBits = 8;
  const std::string& path = doorSession.dropFilePath;
  if (!FileExists(path)) {
    StartupMessage("Could not find ( " + path + " )!", 12);
    StartupFailed(kExitNoDropFile);
  }
  try {
    readFormat(path);
  } catch (const pc::DosError& error) {
    StartupMessage("Could not read ( " + path + " ): " + pc::DosErrorMessage(error), 12);
    StartupFailed(kExitNoDropFile);
  }
  if (fullName) SplitCallerName();
  // An explicit -COM is the caller's line whatever the file says.
  if (IsLocalSession() && !doorSession.comOption.empty()) {
    if (c.comPort < 1) c.comPort = 1;
    c.connectSpeed = 38400;
  }
  // The node from the command line, where the file gives none.
  const int fileNode = boardKeepsNoSwitches ? 0 : c.nodeNumber;
  if (!IsLocalSession() && !doorSession.preflight) {
    // The drop file has named the port: the machine has the session's
    // answers on the caller's line for it before it opens.
    HandOverCallerLine(CallerLinePort(irqOption, addrOption));
    OpenCommPort(irqOption, addrOption);
  }
  StartSessionClock();
  if (boardKeepsNoSwitches) {
    c.pageBell = 0;
    c.callerAlarm = 0;
    c.nodeNumber = 1;
  }
  if (fileNode == 0 && doorSession.nodeOption > 0)
    c.nodeNumber = static_cast<int16_t>(doorSession.nodeOption);
  outputState.currentFg = 7;
}

}  // namespace

void ReadPcbSys14(const std::string& irqOption, const std::string& addrOption) {
  ReadDropFile(irqOption, addrOption, ReadPcb14Format, true, false);
}

void ReadPcbSys12(const std::string& irqOption, const std::string& addrOption) {
  ReadDropFile(irqOption, addrOption, ReadPcb12Format, true, false);
}

void ReadDoorSys(const std::string& irqOption, const std::string& addrOption) {
  ReadDropFile(irqOption, addrOption, ReadDoorSysFormat, true, false);
}

void ReadDoor32Sys(const std::string& irqOption, const std::string& addrOption) {
  ReadDropFile(irqOption, addrOption, ReadDoor32Format, true, false);
}

void ReadCallInfo(const std::string& irqOption, const std::string& addrOption) {
  ReadDropFile(irqOption, addrOption, ReadCallInfoFormat, true, true);
}

void ReadDorInfo(const std::string& irqOption, const std::string& addrOption) {
  ReadDropFile(irqOption, addrOption, ReadDorInfoFormat, false, true);
}

}  // namespace door
