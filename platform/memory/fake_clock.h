// A clock that only moves when told to, or when somebody sleeps on it: waits in tests
// take no real time.
#pragma once

#include <functional>

#include "platform/clock.h"

namespace przelicz {

class FakeClock final : public Clock {
 public:
  uint64_t tickMs() override { return now_; }
  void sleepMs(uint32_t ms) override {
    now_ += ms == 0 ? 1 : ms;
    if (onSleep) onSleep(now_);
  }

  // Called after each sleep with the new time: lets a test script what happens meanwhile.
  std::function<void(uint64_t)> onSleep;

 private:
  uint64_t now_ = 1000000;
};

}  // namespace przelicz
