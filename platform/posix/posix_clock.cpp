#include "platform/posix/posix_clock.h"

#include <cerrno>
#include <ctime>

namespace przelicz {

uint64_t PosixClock::tickMs() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<uint64_t>(ts.tv_sec) * 1000u + static_cast<uint64_t>(ts.tv_nsec) / 1000000u;
}

void PosixClock::sleepMs(uint32_t ms) {
  timespec req{static_cast<time_t>(ms / 1000), static_cast<long>(ms % 1000) * 1000000L};
  // A signal cuts the sleep short; the rest is slept, since the caller measures its wait.
  while (nanosleep(&req, &req) != 0 && errno == EINTR) {
  }
}

}  // namespace przelicz
