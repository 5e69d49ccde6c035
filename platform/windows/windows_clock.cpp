#include "platform/windows/windows_clock.h"

#include "platform/windows/win32_api.h"

namespace przelicz {

// The 64-bit counter: the 32-bit GetTickCount wraps after 49.7 days of uptime, and a wait
// whose deadline lay beyond the wrap would then never end. It moves in steps of the system
// timer (10 to 16 ms), which every timed wait has to allow for.
uint64_t WindowsClock::tickMs() { return GetTickCount64(); }

void WindowsClock::sleepMs(uint32_t ms) { Sleep(ms); }

}  // namespace przelicz
