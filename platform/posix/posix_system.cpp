/*
 * Answers process-level questions on POSIX: error output, environment, memory, time, system name
 * and termination signals. Most methods ask the system afresh and keep nothing. The shared state
 * is one signal number, which noteTerminationSignal sets from a handler and the program polls
 * through pendingTermination or terminationFlag.
 */
#include "platform/posix/posix_system.h"

#include <sys/utsname.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <string>

namespace przelicz {

namespace {

volatile sig_atomic_t gTerminationSignal = 0;

// False when the descriptor cannot be written at all (closed, or open only for reading).
bool writeAll(int fd, std::string_view text) {
  // A short write continues with the rest: 60 of 100 bytes written leaves 40 for the next round.
  while (!text.empty()) {
    ssize_t n = ::write(fd, text.data(), text.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      // Errors other than EBADF drop the rest of the text but count as true, so the caller does
      // not repeat it elsewhere.
      return errno != EBADF;
    }
    text.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

uint64_t meminfoKB(std::string_view key) {
  std::ifstream in("/proc/meminfo");
  std::string name;
  uint64_t value = 0;
  std::string unit;
  while (in >> name >> value >> unit) {
    // The extra character is the colon: "SwapFree:" has nine characters, the key eight.
    if (name.size() == key.size() + 1 && name.compare(0, key.size(), key) == 0) return value;
  }
  return 0;
}

}  // namespace

void PosixSystem::writeErrorOutput(int target, std::string_view text) {
  // A handle chosen with //STDERR:n that is not open for writing would lose every line.
  if (!writeAll(target < 0    ? STDERR_FILENO
                : target == 0 ? STDOUT_FILENO
                              : target,
                text) &&
      target > 0)
    writeAll(STDERR_FILENO, text);
}

std::optional<std::string> PosixSystem::environment(std::string_view name) {
  // getenv needs a terminated string, which a view does not promise. A variable set to nothing
  // gives an empty string, not nullopt.
  const char* v = std::getenv(std::string(name).c_str());
  if (!v) return std::nullopt;
  return std::string(v);
}

uint64_t PosixSystem::availablePhysicalKB() { return meminfoKB("MemAvailable"); }

uint64_t PosixSystem::availableVirtualKB() {
  return meminfoKB("MemAvailable") + meminfoKB("SwapFree");
}

LocalDateTime PosixSystem::localDateTime() {
  time_t now = time(nullptr);
  tm local{};
  localtime_r(&now, &local);
  // tm counts years from 1900 and months from 0, so 124 and 0 become 2024 and 1.
  return {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday,
          local.tm_hour,        local.tm_min,     local.tm_sec};
}

std::string PosixSystem::operatingSystemName() {
  utsname u{};
  if (uname(&u) != 0) return "POSIX";
  return std::string(u.sysname) + " " + u.release + " " + u.machine;
}

int PosixSystem::pendingTermination() { return gTerminationSignal; }

const volatile sig_atomic_t* PosixSystem::terminationFlag() { return &gTerminationSignal; }

void PosixSystem::resetFloatingPoint() {
#if defined(__x86_64__) || defined(__i386__)
  // x87 control word: all exceptions masked, 64-bit significand, round to nearest.
  unsigned short controlWord = 0x037f;
  __asm__ volatile("fldcw %0" : : "m"(controlWord));
#endif
}

void PosixSystem::exitNow(int code) { std::_Exit(code); }

void PosixSystem::noteTerminationSignal(int sig) {
  // The first signal stays recorded; a later one does not replace it.
  if (gTerminationSignal == 0) gTerminationSignal = sig;
}

}  // namespace przelicz
