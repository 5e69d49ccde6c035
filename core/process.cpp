/*
 * Carries out the process-wide actions: error records to the handler, error text out, emergency
 * hooks, and the stop on a signal.
 */
#include "core/process.h"

#include "core/error_record.h"
#include "platform/system.h"

namespace przelicz {

// The base only binds these references; the members behind them are constructed after it.
Process::Process(Platform& platform)
    : NumericContext(frames, settings.decimals),
      platform(platform),
      terminationFlag_(platform.system.terminationFlag()) {}

Process::~Process() = default;

Value Process::raiseSubstitutable(const ErrorSpec& raised) {
  ErrorRecord record = makeError(*this, raised);
  return raiseErrorSubstitute(*this, record);
}

void Process::writeErrorOutput(std::string_view text) {
  platform.system.writeErrorOutput(errorOutput, text);
  platform.system.debuggerOutput(text);
}

void Process::runEmergencyHooks() {
  // A hook may fail in turn; each runs at most once.
  auto hooks = std::move(emergencyHooks_);
  emergencyHooks_.clear();
  for (auto it = hooks.rbegin(); it != hooks.rend(); ++it) (*it)();
}

void Process::quitForTermination(int sig) {
  // Later polls during the shutdown must not throw again. SIGTERM (15) gives exit code 143.
  if (!quitRequested) {
    quitRequested = true;
    terminatedBy = sig;
    exitCode = 128 + sig;
    throw QuitSignal{};
  }
}

}  // namespace przelicz
