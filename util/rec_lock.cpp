#include "runtime/core/call_frames.h"
#include "table/lock_commands.h"
#include "util/lock_retries.h"
#include "util/lock_retry_loop.h"

namespace przelicz {

Value REC_LOCK(Process& proc, const Value& seconds) {
  RoutineFrame frame(proc, "REC_LOCK");
  return retryLoop(proc, frame, seconds, WaitPlace::AfterAttempt, [&] { return RLOCK(proc); });
}

}  // namespace przelicz
