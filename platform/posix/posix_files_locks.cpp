/*
 * Emulates share modes with a lock on the sentinel byte, backed by a write lease where one is
 * wanted and can be had. takeGuard takes the sentinel first and asks for the lease only once it
 * holds it, so an opener that loses the sentinel fails at once and does not enter the retry loop.
 * The same setLock also serves the byte-range locks of the file handles.
 */
#include "platform/posix/posix_files_locks.h"

#include <fcntl.h>
#include <signal.h>

#include <cerrno>
#include <chrono>
#include <thread>

#include "platform/posix/posix_files.h"
#include "platform/posix/posix_files_errors.h"

namespace przelicz::posix_files {

// A length of 0 reaches the kernel as "to the end of the file, however far it grows", not as an
// empty range.
int setLock(int fd, short type, uint64_t offset, uint64_t length, bool wait) {
  struct flock request {};
  request.l_type = type;
  request.l_whence = SEEK_SET;
  request.l_start = static_cast<off_t>(offset);
  request.l_len = static_cast<off_t>(length);
  request.l_pid = 0;
  for (;;) {
    if (::fcntl(fd, wait ? F_OFD_SETLKW : F_OFD_SETLK, &request) == 0) return kOsOk;
    if (errno == EINTR) continue;
    // A conflict without waiting is EAGAIN or EACCES depending on the system.
    if (errno == EAGAIN || errno == EACCES) return kOsLockViolation;
    return osCodeFromErrno(errno);
  }
}

namespace {

// How long the holder of the sentinel keeps asking for the lease while somebody else has the
// file open, and the longest pause between two asks.
constexpr std::chrono::milliseconds kLeaseRetry{200};
constexpr std::chrono::milliseconds kLeaseRetryPauseMax{8};

void ignoreLeaseBreakSignal() {
  struct sigaction current {};
  if (::sigaction(SIGIO, nullptr, &current) != 0) return;
  // With SA_SIGINFO set the handler is in sa_sigaction, so sa_handler is compared only without
  // that flag.
  if ((current.sa_flags & SA_SIGINFO) == 0 && current.sa_handler == SIG_DFL) {
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    ::sigaction(SIGIO, &ignore, nullptr);
  }
}

LeaseOutcome askForWriteLease(int fd) {
  for (;;) {
    if (::fcntl(fd, F_SETLEASE, F_WRLCK) == 0) return LeaseOutcome::Granted;
    switch (errno) {
      case EINTR:
        continue;
      case EAGAIN:
      case EBUSY:
        return LeaseOutcome::InUse;
      case EACCES:
      case EPERM:
        return LeaseOutcome::NotOwner;
      case EINVAL:
        return LeaseOutcome::NoLeases;
      default:
        return LeaseOutcome::Failed;
    }
  }
}

}  // namespace

LeaseOutcome takeWriteLease(int fd) {
  ignoreLeaseBreakSignal();  // before the lease exists, so no break can find it unhandled
  const auto giveUp = std::chrono::steady_clock::now() + kLeaseRetry;
  std::chrono::milliseconds pause{1};
  // The time is checked after the ask, so at least one ask is made and a lease granted late still
  // counts. The pauses run 1, 2, 4 and then 8 ms, which fits at most 28 of them into the 200 ms.
  for (;;) {
    LeaseOutcome outcome = askForWriteLease(fd);
    if (outcome != LeaseOutcome::InUse || std::chrono::steady_clock::now() >= giveUp) {
      return outcome;
    }
    std::this_thread::sleep_for(pause);
    pause = std::min(pause * 2, kLeaseRetryPauseMax);
  }
}

std::string_view guardText(LeaseOutcome outcome) {
  switch (outcome) {
    case LeaseOutcome::Granted:
      return "lease (a program that opens the file all the same breaks it: after the "
             "lease-break time the sentinel alone guards the file, and the run goes on)";
    case LeaseOutcome::NotOwner:
      return "sentinel only (no lease: the file belongs to another user and the program "
             "lacks CAP_LEASE)";
    case LeaseOutcome::NoLeases:
      return "sentinel only (no lease: the file system or the system has no leases)";
    case LeaseOutcome::InUse:
    case LeaseOutcome::Failed:
      break;
  }
  return "sentinel only (no lease: the system refused one)";
}

int takeGuard(int fd, bool writable, FileShare share, bool lease, LeaseOutcome& outcome) {
  short type = share == FileShare::Exclusive && writable ? F_WRLCK : F_RDLCK;
  int guard = setLock(fd, type, kShareModeSentinelOffset, 1, false);
  // A conflict here means that the file is open elsewhere, not that a range of it is locked, so
  // the code is changed to the sharing one.
  if (guard != kOsOk) return guard == kOsLockViolation ? kOsSharingViolation : guard;
  outcome = share == FileShare::Exclusive && lease ? takeWriteLease(fd) : LeaseOutcome::Failed;
  // Only InUse refuses the open. NotOwner, NoLeases and Failed let it go on with the sentinel
  // alone, and Failed is also the value when no lease was wanted.
  return outcome == LeaseOutcome::InUse ? kOsSharingViolation : kOsOk;
}

}  // namespace przelicz::posix_files
