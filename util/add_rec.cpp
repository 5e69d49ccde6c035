/*
 * Appends a record and repeats the attempt through the shared retry loop, an attempt succeeding
 * when NETERR is false straight after DBAPPEND.
 */
#include "core/call_frames.h"
#include "table/commands.h"
#include "table/lock_commands.h"
#include "util/lock_retries.h"
#include "util/lock_retry_loop.h"

namespace przelicz {

Value ADD_REC(Process& proc, const Value& seconds, std::source_location where) {
  RoutineFrame frame(proc, "ADD_REC", where);
  return retryLoop(proc, seconds, WaitPlace::AfterAttempt, [&] {
    DBAPPEND(proc);
    return !NETERR(proc);
  });
}

}  // namespace przelicz
