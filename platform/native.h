// The platform of the machine the program runs on (posix/ or windows/, chosen by CMake).
#pragma once

#include "platform/platform.h"

namespace przelicz {

// The one native platform of the process, created on first use. The operating system is a
// single thing per process, so this is the one object that is not part of Process.
Platform& nativePlatform();

}  // namespace przelicz
