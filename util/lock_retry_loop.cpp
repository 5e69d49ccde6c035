#include "util/lock_retry_loop.h"

#include "core/error_record.h"
#include "core/process.h"
#include "screen/keyboard.h"

namespace przelicz {

Value retryLoop(Process& proc, Value seconds, WaitPlace place, const std::function<bool()>& attempt,
                std::source_location where) {
  if (attempt()) return Value::logical(true);

  bool unlimited = false;
  if (seconds.isNumeric()) {
    unlimited = seconds.asDouble() == 0;
  } else {
    // seconds = 0 on a non-number: the comparison itself is the argument error. A logical
    // substitute stands for its result; the allowance then counts as used up.
    ErrorRecord e = routineError(proc,
                                 {.genCode = kErrArg,
                                  .subCode = 1071,
                                  .operation = "=",
                                  .args = Value::array({seconds, Value::integer(0)})},
                                 where);
    Value answer = raiseErrorSubstitute(proc, e);
    unlimited = answer.isLogical() && answer.asLogical();
    seconds = Value::integer(0);
  }
  // Whole and half seconds are exact in a double, so counting down by 0.5 never drifts.
  double remaining = seconds.asDouble();
  const Value halfSecond = Value::floating(0.5, 1);
  while (unlimited || remaining > 0) {
    if (place == WaitPlace::BeforeAttempt) {
      INKEY(proc, halfSecond, where);
      remaining -= 0.5;
      if (attempt()) return Value::logical(true);
    } else {
      if (attempt()) return Value::logical(true);
      INKEY(proc, halfSecond, where);
      remaining -= 0.5;
    }
  }
  return Value::logical(false);
}

}  // namespace przelicz
