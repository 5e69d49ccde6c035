// The retry loop shared by FIL_LOCK, REC_LOCK and ADD_REC.
#pragma once

#include <functional>

#include "value/value.h"

namespace przelicz {

class Process;
class RoutineFrame;

enum class WaitPlace { BeforeAttempt, AfterAttempt };

// Runs `attempt` once; when refused, loops while the allowance is unlimited (seconds = 0)
// or the remaining seconds are above 0, placing INKEY(0.5) before or after each further
// attempt. Returns the logical result.
Value retryLoop(Process& proc, RoutineFrame& frame, Value seconds, WaitPlace place,
                const std::function<bool()>& attempt);

}  // namespace przelicz
