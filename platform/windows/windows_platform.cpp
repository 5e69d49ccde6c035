/*
 * Builds the Windows services once, on the first call; `platform`, constructed last from the four
 * others, is destroyed before them at exit.
 */
#include "platform/native.h"
#include "platform/windows/windows_clock.h"
#include "platform/windows/windows_console.h"
#include "platform/windows/windows_files.h"
#include "platform/windows/windows_system.h"

namespace przelicz {

Platform& nativePlatform() {
  static WindowsFileSystem files;
  static WindowsConsole console;
  static WindowsClock clock;
  static WindowsSystem system;
  static Platform platform{files, console, clock, system};
  return platform;
}

}  // namespace przelicz
