// Process services for tests: the error output is collected, the environment is a map,
// and exitNow throws so that a test can look at what happened before.
#pragma once

#include <map>
#include <string>

#include "platform/system.h"

namespace przelicz {

struct ProcessExit {
  int code;
};

class MemorySystem final : public SystemServices {
 public:
  void writeErrorOutput(int target, std::string_view text) override {
    (target == 0 ? standardOutput : errorOutput) += text;
  }
  void debuggerOutput(std::string_view text) override { debugger += text; }
  void messageBox(std::string_view title, std::string_view text) override {
    messageBoxes += std::string(title) + "|" + std::string(text) + "\n";
  }
  std::optional<std::string> environment(std::string_view name) override {
    auto it = env.find(std::string(name));
    if (it == env.end()) return std::nullopt;
    return it->second;
  }
  uint64_t availablePhysicalKB() override { return 1048576; }
  uint64_t availableVirtualKB() override { return 2097152; }
  LocalDateTime localDateTime() override { return now; }
  std::string operatingSystemName() override { return "Memory 1.0"; }
  int pendingTermination() override { return terminationSignal; }
  const volatile sig_atomic_t* terminationFlag() override { return &terminationSignal; }
  void resetFloatingPoint() override {}
  [[noreturn]] void exitNow(int code) override { throw ProcessExit{code}; }

  std::string errorOutput, standardOutput, debugger, messageBoxes;
  std::map<std::string, std::string> env;
  LocalDateTime now{2026, 12, 15, 10, 30, 0};
  sig_atomic_t terminationSignal = 0;
};

}  // namespace przelicz
