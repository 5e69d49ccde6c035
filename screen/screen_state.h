// The console state of the process: the screen copy, the colours, the key queue.
#pragma once

namespace przelicz {

struct ScreenState {};

}  // namespace przelicz
