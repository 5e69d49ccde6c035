/*
 * Locks the current record by handing RLOCK to the shared retry loop, with each wait following a
 * refused retry.
 */
#include "core/call_frames.h"
#include "table/lock_commands.h"
#include "util/lock_retries.h"
#include "util/lock_retry_loop.h"

namespace przelicz {

Value REC_LOCK(Process& proc, const Value& seconds, std::source_location where) {
  RoutineFrame frame(proc, "REC_LOCK", where);
  return retryLoop(proc, seconds, WaitPlace::AfterAttempt, [&] { return RLOCK(proc); });
}

}  // namespace przelicz
