// Display batches as the routines reach them: whatever is drawn between DISPBEGIN and the
// matching DISPEND reaches the console in one write at the end.
#pragma once

namespace przelicz {

class Process;

// DISPBEGIN(): opens a display batch (they nest).
void DISPBEGIN(Process& proc);
// DISPEND(): closes the innermost open batch, if any; at depth 0 the screen is brought up
// to date.
void DISPEND(Process& proc);
// DISPCOUNT(): the number of open batches.
int DISPCOUNT(Process& proc);

}  // namespace przelicz
