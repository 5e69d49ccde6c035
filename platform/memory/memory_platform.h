// The whole platform in memory, for unit tests: files whose share modes and locks conflict
// between handles, a console whose cells a test reads and whose keys it scripts, a fake
// clock, and process services that collect their output.
#pragma once

#include "platform/memory/fake_clock.h"
#include "platform/memory/memory_console.h"
#include "platform/memory/memory_files.h"
#include "platform/memory/memory_system.h"
#include "platform/platform.h"

namespace przelicz {

struct MemoryPlatform {
  MemoryFileSystem files;
  MemoryConsole console;
  FakeClock clock;
  MemorySystem system;
  Platform platform{files, console, clock, system};
};

}  // namespace przelicz
