// DOS errors: the DosError every failing DOS service throws, its message,
// and the host's errors as DOS errors.
#include <cerrno>
#include <string>

#include "pc/dos.h"
#include "pc/file_services.h"

namespace pc {

namespace {

// A code with no text of its own gets the generic one, so only the number DosErrorLine adds tells
// such errors apart.
const char* DosErrorText(int code) {
  switch (code) {
    case 2:
      return "File not found";
    case 3:
      return "Path not found";
    case 4:
      return "Too many open files";
    case kDosAccessDenied:
      return "Access denied";
    case kDosBadHandle:
      return "Invalid handle";
    case 17:
      return "Not same device";
    case kDosNoMoreFiles:
      return "No more files";
    case 29:
      return "Write fault";
    case 30:
      return "Read fault";
    case 31:
      return "General failure";
    case 33:
      return "Lock violation";
    case kDosDiskFull:
      return "Disk full";
    case kDosFileExists:
      return "File exists";
    case kDosInvalidParameter:
      return "Invalid parameter";
    default:
      return "DOS error";
  }
}

// Code 2 with file "A.DAT" gives "File not found (DOS error 2): A.DAT"; an empty name drops the
// colon too.
std::string DosErrorLine(int code, const std::string& file) {
  std::string text = std::string(DosErrorText(code)) + " (DOS error " + std::to_string(code) + ")";
  if (!file.empty()) text += ": " + file;
  return text;
}

}  // namespace

// what() keeps the line built here, while DosErrorMessage builds it again from the two fields.
DosError::DosError(int errorCode, const std::string& fileName)
    : std::runtime_error(DosErrorLine(errorCode, fileName)), code(errorCode), file(fileName) {}

std::string DosErrorMessage(const DosError& error) {
  return DosErrorLine(error.code, error.file);
}

// `doing` matters only for EIO; the other host errors map the same way whatever the operation.
int DosErrorFromErrno(int error, Doing doing) {
  switch (error) {
    case ENOENT:
      return kDosFileNotFound;
    // A path part that is not a directory ends here, but a missing directory gives ENOENT and so
    // code 2.
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP:
      return kDosPathNotFound;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
    case ETXTBSY:
    case EBUSY:
    case ENOTEMPTY:
      return kDosAccessDenied;
    case EMFILE:
    case ENFILE:
      return 4;
    case EBADF:
      return kDosBadHandle;
    case EXDEV:
      return 17;
    // A quota or file size limit counts as a full disk, even with space left.
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
      return kDosDiskFull;
    case EEXIST:
      return kDosFileExists;
    case EINVAL:
      return kDosInvalidParameter;
    case EIO:
      return doing == Doing::Reading ? 30 : doing == Doing::Writing ? 29 : 31;
    default:
      // Unlisted values, 0 included, become general failure, so the result is never 0.
      return 31;
  }
}

// Takes the error as an argument and never reads errno, which a cleanup call before the throw
// could overwrite.
[[noreturn]] void ThrowErrno(int error, const std::string& name, Doing doing) {
  throw DosError(DosErrorFromErrno(error, doing), name);
}

}  // namespace pc
