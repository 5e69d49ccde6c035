#include "screen/screen_context.h"

#include <memory>

#include "core/process.h"
#include "core/settings.h"
#include "screen/screen_state.h"

namespace przelicz {

namespace {

// The process's side of ScreenContext: its settings, console, clock and frames, the console
// state it keeps here, and its quit request, termination signals, error output, start-up
// switches and emergency hooks.
class ProcessScreenContext final : public ScreenContext {
 public:
  explicit ProcessScreenContext(Process& proc)
      : ScreenContext(proc.settings, proc.platform.console, proc.platform.clock, proc.frames,
                      state_),
        proc_(proc) {}

  Value raiseSubstitutable(const ErrorSpec& raised) override {
    return proc_.raiseSubstitutable(raised);
  }
  bool quitRequested() const override { return proc_.quitRequested; }
  void requestQuit() override { proc_.quitRequested = true; }
  void pollTermination() override { proc_.pollTermination(); }
  int errorOutput() const override { return proc_.errorOutput; }
  void writeErrorOutput(std::string_view text) override { proc_.writeErrorOutput(text); }
  bool mouseWanted() const override { return !proc_.switches.noMouse; }
  bool infoWanted() const override { return proc_.switches.info; }
  void addEmergencyHook(std::function<void()> hook) override {
    proc_.addEmergencyHook(std::move(hook));
  }

 private:
  // The base class keeps a reference to it before it is made, and uses it only after.
  ScreenState state_;
  Process& proc_;
};

}  // namespace

ScreenRef::ScreenRef(Process& proc) : context_(screenContext(proc)) {}

ScreenContext& screenContext(Process& proc) {
  if (!proc.screenContext) proc.screenContext = std::make_shared<ProcessScreenContext>(proc);
  return *proc.screenContext;
}

}  // namespace przelicz
