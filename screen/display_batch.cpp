#include "screen/display_batch.h"

#include "runtime/process.h"
#include "screen/screen_state.h"

namespace przelicz {

void DISPBEGIN(Process& proc) { proc.screen().buffer.beginBatch(); }

void DISPEND(Process& proc) { proc.screen().buffer.endBatch(proc.platform.console); }

int DISPCOUNT(Process& proc) { return static_cast<int>(proc.screen().buffer.batchDepth()); }

}  // namespace przelicz
