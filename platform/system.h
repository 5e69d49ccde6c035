// Process-level services of the operating system: the error output, the debugger output,
// environment variables, memory figures, the modal message box, the local date and time,
// and the termination signals that reach the process.
#pragma once

#include <csignal>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace przelicz {

struct LocalDateTime {
  int year = 0, month = 0, day = 0;
  int hour = 0, minute = 0, second = 0;
};

class SystemServices {
 public:
  virtual ~SystemServices() = default;

  // Writes bytes to the error output. `target` -1 is standard error, 0 standard output,
  // n > 0 the operating-system file handle n; a handle n that is not open for writing gives
  // way to standard error. Short writes are retried; other failures ignored.
  virtual void writeErrorOutput(int target, std::string_view text) = 0;
  // The debugger output; a no-op where the platform has none.
  virtual void debuggerOutput(std::string_view text) = 0;
  // A modal message box with an error icon; returns when the user has closed it. Where no
  // user can see one (no display), returns at once.
  virtual void messageBox(std::string_view title, std::string_view text) = 0;

  // The environment variable, or nothing when it is not set.
  virtual std::optional<std::string> environment(std::string_view name) = 0;
  // Available physical and virtual memory in kilobytes.
  virtual uint64_t availablePhysicalKB() = 0;
  virtual uint64_t availableVirtualKB() = 0;
  virtual LocalDateTime localDateTime() = 0;
  // "Linux 6.1.0 x86_64" and the like.
  virtual std::string operatingSystemName() = 0;

  // The number of a termination signal (SIGTERM, SIGHUP) that arrived and asks for the
  // orderly shutdown, or 0. Reading does not clear it.
  virtual int pendingTermination() = 0;
  // Where that number is kept, for a caller that asks once per record: reading it is a plain
  // load instead of a call. Null where there is no such place (then ask pendingTermination).
  virtual const volatile sig_atomic_t* terminationFlag() { return nullptr; }

  // Puts the floating-point unit into the state the price rules assume: a 64-bit
  // significand and rounding to nearest.
  virtual void resetFloatingPoint() = 0;

  // Ends the process at once with `code`, without any shutdown of our own.
  [[noreturn]] virtual void exitNow(int code) = 0;
};

// The name of a termination signal as kill(1) gives it ("SIGTERM") for the signals of this
// system that end a run, "signal n" for any other number.
std::string signalName(int sig);

}  // namespace przelicz
