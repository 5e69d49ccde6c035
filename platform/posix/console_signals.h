// The signals of a terminal program, as users expect them:
//   SIGINT            the break (Ctrl+Break): a flag the next key read reports;
//   SIGTERM, SIGHUP   the orderly shutdown with exit code 128 + the signal (the process
//                     notes the signal; the key waits end the run); a second one while the
//                     first is still pending ends the process at once, terminal restored;
//   SIGTSTP, SIGCONT  the terminal is given back while the process is stopped and taken
//                     again when it continues;
//   SIGWINCH          the screen is drawn anew, at the terminal's new size;
//   SIGTTOU, SIGTTIN  ignored, so that no terminal call stops the process (a background
//                     job); the console does not draw or read while in the background;
//   SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGQUIT
//                     the terminal is restored, then the signal does what it did before.
// Everything a handler does is async-signal-safe: flags, write(2), tcsetattr(3), sigaction.
#pragma once

#include <termios.h>

#include <string_view>

namespace przelicz::console_signals {

// Installs the handlers (once; a second call does nothing) and remove() puts back the
// dispositions found at install().
void install();
void remove();

// True once after each SIGINT since the last call.
bool takeBreak();
// True once after the terminal was resized or the process continued after a stop.
bool takeRepaint();

// Arms the emergency restore: on a fatal signal, a stop, or exit() with the terminal still
// taken, `sequence` (at most 255 bytes) is written to `outFd` (when >= 0) and `saved` is
// set on `inFd` (when >= 0 and `saved` is not null). `taken` is the input mode to put back
// when the process continues after a stop. Call again whenever one of them changes.
void armRestore(int outFd, std::string_view sequence, int inFd, const termios* saved,
                const termios* taken);
// Disarms it (the terminal was given back in order).
void disarmRestore();

// Restores the terminal as armed; async-signal-safe, does nothing when disarmed, and leaves
// a terminal alone whose foreground job is another one.
void emergencyRestore();

}  // namespace przelicz::console_signals
