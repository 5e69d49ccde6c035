/*
 * Passes the batch calls on to the screen buffer, which keeps the depth; only closing a batch
 * needs the console.
 */
#include "screen/display_batch.h"

#include "screen/screen_context.h"
#include "screen/screen_state.h"

namespace przelicz {

void DISPBEGIN(ScreenRef screen) { screen->state().buffer.beginBatch(); }

void DISPEND(ScreenRef screen) { screen->state().buffer.endBatch(screen->console()); }

int DISPCOUNT(ScreenRef screen) { return static_cast<int>(screen->state().buffer.batchDepth()); }

}  // namespace przelicz
