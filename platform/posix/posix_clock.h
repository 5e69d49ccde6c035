// The monotonic clock of POSIX.
#pragma once

#include "platform/clock.h"

namespace przelicz {

class PosixClock final : public Clock {
 public:
  uint64_t tickMs() override;
  void sleepMs(uint32_t ms) override;
};

}  // namespace przelicz
