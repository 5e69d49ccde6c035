/*
 * Folds the errno of a failed system call into the smaller set of OsCodes, with unlisted values
 * becoming kOsGeneralFailure; the open of a name's last part has its own entry, which settles one
 * errno differently before using the common table.
 */
#include "platform/posix/posix_files_errors.h"

#include <cerrno>

#include "platform/files.h"

namespace przelicz::posix_files {

int osCodeFromErrno(int error, Io io) {
  switch (error) {
    case 0:
      return kOsOk;
    case ENOENT:
      return kOsFileNotFound;
    case ENOTDIR:
    case ELOOP:
      return kOsPathNotFound;
    case EACCES:
    case EPERM:
    case EISDIR:
    case ETXTBSY:
      return kOsAccessDenied;
    case EROFS:
      return kOsWriteProtect;
    case EMFILE:
    case ENFILE:
      return kOsTooManyOpenFiles;
    case EBADF:
      return kOsInvalidHandle;
    case ENOMEM:
      return kOsNotEnoughMemory;
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
      return kOsDiskFull;
    case EAGAIN:
    case EDEADLK:
    case ENOLCK:
      return kOsLockViolation;
    case EEXIST:
      return kOsAlreadyExists;
    case EINVAL:
      return kOsInvalidParameter;
    case ENAMETOOLONG:
      return kOsFilenameTooLong;
    case EIO:
      return io == Io::Read ? kOsReadFault : io == Io::Write ? kOsWriteFault : kOsGeneralFailure;
    default:
      return kOsGeneralFailure;
  }
}

// On Linux EWOULDBLOCK has the same value as EAGAIN, so it must be caught before the common table,
// which would answer kOsLockViolation.
int lastPartOpenCode(int error) {
  return error == EWOULDBLOCK ? kOsSharingViolation : osCodeFromErrno(error);
}

}  // namespace przelicz::posix_files
