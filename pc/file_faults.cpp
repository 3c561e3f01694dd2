// Fault injection for the file services: the next operation of a kind
// fails with a DOS error, or ends the program as a power cut would, so that
// crash-safety is tested rather than hoped for. Kept apart from the
// services: they only ask CheckFault at each step.
#include <csignal>

#include "pc/dos.h"
#include "pc/file_services.h"

namespace pc {

namespace {

struct InjectedFault {
  bool armed = false;
  bool kill = false;  // end the program instead of failing
  int dosError = 0;
  int skip = 0;
};

struct FileFaults {
  InjectedFault armed[7];  // by FileFault
};
FileFaults fileFaults;

}  // namespace

void CheckFault(FileFault kind, const std::string& name) {
  InjectedFault& fault = fileFaults.armed[static_cast<int>(kind)];
  if (!fault.armed) return;
  if (fault.skip > 0) {
    --fault.skip;
    return;
  }
  fault.armed = false;
  if (fault.kill) raise(SIGKILL);
  throw DosError(fault.dosError, name);
}

void InjectFileFault(FileFault kind, int dosError, int skip) {
  InjectedFault& fault = fileFaults.armed[static_cast<int>(kind)];
  fault = InjectedFault{};
  fault.armed = true;
  fault.dosError = dosError;
  fault.skip = skip < 0 ? 0 : skip;
}

void InjectFileKill(FileFault kind, int skip) {
  InjectFileFault(kind, 0, skip);
  fileFaults.armed[static_cast<int>(kind)].kill = true;
}

void ClearFileFaults() {
  for (InjectedFault& fault : fileFaults.armed) fault = InjectedFault{};
}

}  // namespace pc
