/*
 * Passes the batch calls on to the process's screen buffer, which keeps the nesting depth; only
 * closing a batch needs the console.
 */
#include "screen/display_batch.h"

#include "core/process.h"
#include "screen/screen_state.h"

namespace przelicz {

void DISPBEGIN(Process& proc) { screenState(proc).buffer.beginBatch(); }

void DISPEND(Process& proc) { screenState(proc).buffer.endBatch(proc.platform.console); }

int DISPCOUNT(Process& proc) { return static_cast<int>(screenState(proc).buffer.batchDepth()); }

}  // namespace przelicz
