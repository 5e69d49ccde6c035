// Process services on Windows.
#pragma once

#include "platform/system.h"

namespace przelicz {

// Whether the process's window station can be seen at all: a service, or a scheduled task that
// runs whether its user is logged on or not, runs in one that is not visible, where no window
// it opens (a message box, its console) is seen by anybody and no key is ever typed.
bool desktopVisible();

class WindowsSystem final : public SystemServices {
 public:
  void writeErrorOutput(int target, std::string_view text) override;
  void debuggerOutput(std::string_view text) override;
  void messageBox(std::string_view title, std::string_view text) override;
  std::optional<std::string> environment(std::string_view name) override;
  uint64_t availablePhysicalKB() override;
  uint64_t availableVirtualKB() override;
  LocalDateTime localDateTime() override;
  std::string operatingSystemName() override;
  // Windows has no termination signals: a logoff or shutdown is left to the system's default,
  // and the console's close event is the break.
  int pendingTermination() override { return 0; }
  void resetFloatingPoint() override;
  [[noreturn]] void exitNow(int code) override;
};

}  // namespace przelicz
