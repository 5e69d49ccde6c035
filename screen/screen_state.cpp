/*
 * Makes the console state on first request and keeps it in the process.
 */
#include "screen/screen_state.h"

#include <memory>

#include "core/process.h"

namespace przelicz {

ScreenState& screenState(Process& proc) {
  if (!proc.screen) proc.screen = std::make_shared<ScreenState>();
  return *proc.screen;
}

}  // namespace przelicz
