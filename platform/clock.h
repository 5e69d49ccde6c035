// The tick counter and sleep that every timed wait uses.
#pragma once

#include <cstdint>

namespace przelicz {

class Clock {
 public:
  virtual ~Clock() = default;
  // Milliseconds since an arbitrary start; never goes backwards.
  virtual uint64_t tickMs() = 0;
  // Suspends the caller for about `ms` milliseconds (0: gives up the time slice).
  virtual void sleepMs(uint32_t ms) = 0;
};

}  // namespace przelicz
