// The retry loop shared by FIL_LOCK, REC_LOCK and ADD_REC.
#pragma once

#include <functional>
#include <source_location>

#include "core/value.h"

namespace przelicz {

class Process;

enum class WaitPlace { BeforeAttempt, AfterAttempt };

// Runs `attempt` once; when refused, loops while the allowance is unlimited (seconds = 0)
// or the remaining seconds are above 0, placing INKEY(0.5) before or after each further
// attempt. Returns the logical result. The argument error names the routine's statement
// `where`.
Value retryLoop(Process& proc, Value seconds, WaitPlace place, const std::function<bool()>& attempt,
                std::source_location where = std::source_location::current());

}  // namespace przelicz
