// Process services on POSIX.
#pragma once

#include <csignal>

#include "platform/system.h"

namespace przelicz {

class PosixSystem final : public SystemServices {
 public:
  void writeErrorOutput(int target, std::string_view text) override;
  void debuggerOutput(std::string_view) override {}
  // There is no modal box on a terminal; the text has already gone to the error output.
  void messageBox(std::string_view, std::string_view) override {}
  std::optional<std::string> environment(std::string_view name) override;
  uint64_t availablePhysicalKB() override;
  uint64_t availableVirtualKB() override;
  LocalDateTime localDateTime() override;
  std::string operatingSystemName() override;
  int pendingTermination() override;
  const volatile sig_atomic_t* terminationFlag() override;
  void resetFloatingPoint() override;
  [[noreturn]] void exitNow(int code) override;

  // Records a termination signal; async-signal-safe. The console's signal set-up calls it.
  static void noteTerminationSignal(int sig);
};

}  // namespace przelicz
