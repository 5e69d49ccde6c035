#include "platform/posix/console_signals.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>

#include "platform/posix/posix_system.h"

namespace przelicz::console_signals {

namespace {

// Handler state. Signal handlers may touch only these, and only with async-signal-safe calls.
volatile sig_atomic_t gBreak = 0;
volatile sig_atomic_t gRepaint = 0;
volatile sig_atomic_t gTermination = 0;
volatile sig_atomic_t gArmed = 0;
volatile sig_atomic_t gInstalled = 0;

int gOutFd = -1;
int gInFd = -1;
char gSequence[256];
size_t gSequenceLength = 0;
termios gSaved;
termios gTaken;
bool gHaveSaved = false;
bool gHaveTaken = false;
bool gAtExitRegistered = false;

constexpr int kSignals[] = {SIGINT,  SIGTERM, SIGHUP, SIGTSTP, SIGCONT, SIGWINCH, SIGTTOU,
                            SIGTTIN, SIGSEGV, SIGBUS, SIGFPE,  SIGILL,  SIGABRT,  SIGQUIT};
constexpr int kSignalCount = sizeof kSignals / sizeof kSignals[0];
struct sigaction gPrevious[kSignalCount];
bool gOurs[kSignalCount];

int slotOf(int sig) {
  for (int i = 0; i < kSignalCount; ++i) {
    if (kSignals[i] == sig) return i;
  }
  return -1;
}

void writeAll(int fd, const char* data, size_t size) {
  while (size > 0) {
    ssize_t n = ::write(fd, data, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      return;
    }
    data += n;
    size -= static_cast<size_t>(n);
  }
}

// Whether the terminal on fd belongs to this process's job; a terminal that is not the
// controlling one (or one that hung up) has no foreground job to be in and counts as ours.
// Async-signal-safe.
bool ownsTerminal(int fd) {
  const pid_t foreground = tcgetpgrp(fd);
  return foreground < 0 || foreground == getpgrp();
}

void restoreNow() {
  if (!gArmed) return;
  const int savedErrno = errno;
  // A background job leaves the terminal alone: the foreground job (the shell, most
  // likely) has set it up for itself, and the stop that sent us there restored ours.
  if (gOutFd >= 0 && gSequenceLength > 0 && ownsTerminal(gOutFd)) {
    writeAll(gOutFd, gSequence, gSequenceLength);
  }
  if (gInFd >= 0 && gHaveSaved && ownsTerminal(gInFd)) tcsetattr(gInFd, TCSANOW, &gSaved);
  errno = savedErrno;
}

// Puts back the disposition found at install and raises the signal again; it is delivered
// with that disposition when the handler returns.
void passOn(int sig) {
  int slot = slotOf(sig);
  if (slot >= 0) sigaction(sig, &gPrevious[slot], nullptr);
  raise(sig);
}

void onBreak(int) { gBreak = 1; }

void onTermination(int sig) {
  if (gTermination != 0) {
    // The orderly shutdown did not come in time: end now, with the terminal given back.
    restoreNow();
    gArmed = 0;
    passOn(sig);
    return;
  }
  gTermination = sig;
  PosixSystem::noteTerminationSignal(sig);
}

void onStop(int) {
  const int savedErrno = errno;
  restoreNow();
  struct sigaction ours, dfl;
  std::memset(&dfl, 0, sizeof dfl);
  dfl.sa_handler = SIG_DFL;
  sigaction(SIGTSTP, &dfl, &ours);
  sigset_t unblock;
  sigemptyset(&unblock);
  sigaddset(&unblock, SIGTSTP);
  sigprocmask(SIG_UNBLOCK, &unblock, nullptr);
  raise(SIGTSTP);  // the process stops here; SIGCONT takes the terminal again
  sigaction(SIGTSTP, &ours, nullptr);
  errno = savedErrno;
}

void onContinue(int) {
  const int savedErrno = errno;
  // Continued in the background (bg), the terminal stays the shell's; the console takes it
  // again when the job comes to the foreground (and gets a SIGCONT with it).
  if (gArmed && gInFd >= 0 && gHaveTaken && ownsTerminal(gInFd)) {
    tcsetattr(gInFd, TCSANOW, &gTaken);
  }
  gRepaint = 1;
  errno = savedErrno;
}

void onResize(int) { gRepaint = 1; }

void onFatal(int sig) {
  restoreNow();
  gArmed = 0;
  passOn(sig);
}

void restoreAtExit() { emergencyRestore(); }

}  // namespace

void install() {
  if (gInstalled) return;
  for (int i = 0; i < kSignalCount; ++i) {
    const int sig = kSignals[i];
    gOurs[i] = false;
    if (sigaction(sig, nullptr, &gPrevious[i]) != 0) continue;
    // A signal the process was told to ignore (nohup, a background job) stays ignored.
    if (!(gPrevious[i].sa_flags & SA_SIGINFO) && gPrevious[i].sa_handler == SIG_IGN) continue;
    struct sigaction sa;
    std::memset(&sa, 0, sizeof sa);
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    switch (sig) {
      case SIGINT:
        sa.sa_handler = onBreak;
        break;
      case SIGTERM:
      case SIGHUP:
        sa.sa_handler = onTermination;
        break;
      case SIGTSTP:
        sa.sa_handler = onStop;
        break;
      case SIGCONT:
        sa.sa_handler = onContinue;
        break;
      case SIGWINCH:
        sa.sa_handler = onResize;
        break;
      case SIGTTOU:
      case SIGTTIN:
        // Ignored while the console holds the terminal, so that no terminal call can stop
        // the process: a job moved to the background between the console's check of the
        // foreground and its next write, mode change or read would otherwise sit stopped
        // for ever (a batch job nobody watches). Ignored, a write or a mode change goes
        // through and a read fails with EIO; the console itself stops drawing and reading
        // while it is not in the foreground, so only that short race is covered here.
        sa.sa_handler = SIG_IGN;
        break;
      default:
        sa.sa_handler = onFatal;
        break;
    }
    if (sigaction(sig, &sa, nullptr) == 0) gOurs[i] = true;
  }
  gInstalled = 1;
}

void remove() {
  if (!gInstalled) return;
  for (int i = 0; i < kSignalCount; ++i) {
    if (gOurs[i]) sigaction(kSignals[i], &gPrevious[i], nullptr);
    gOurs[i] = false;
  }
  gInstalled = 0;
}

bool takeBreak() {
  if (!gBreak) return false;
  gBreak = 0;
  return true;
}

bool takeRepaint() {
  if (!gRepaint) return false;
  gRepaint = 0;
  return true;
}

void armRestore(int outFd, std::string_view sequence, int inFd, const termios* saved,
                const termios* taken) {
  gArmed = 0;
  gOutFd = outFd;
  gSequenceLength = std::min(sequence.size(), sizeof gSequence);
  std::memcpy(gSequence, sequence.data(), gSequenceLength);
  gInFd = inFd;
  gHaveSaved = saved != nullptr;
  if (saved) gSaved = *saved;
  gHaveTaken = taken != nullptr;
  if (taken) gTaken = *taken;
  if (!gAtExitRegistered) {
    std::atexit(restoreAtExit);
    gAtExitRegistered = true;
  }
  gArmed = 1;
}

void disarmRestore() { gArmed = 0; }

void emergencyRestore() {
  restoreNow();
  gArmed = 0;
}

}  // namespace przelicz::console_signals
