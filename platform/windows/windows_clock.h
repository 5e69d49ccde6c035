// The tick counter and sleep of Windows.
#pragma once

#include "platform/clock.h"

namespace przelicz {

class WindowsClock final : public Clock {
 public:
  uint64_t tickMs() override;
  void sleepMs(uint32_t ms) override;
};

}  // namespace przelicz
