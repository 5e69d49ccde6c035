/*
 * Builds the POSIX services and the Platform made from them on the first call; later calls return
 * the same object.
 */
#include "platform/native.h"
#include "platform/posix/posix_clock.h"
#include "platform/posix/posix_console.h"
#include "platform/posix/posix_files.h"
#include "platform/posix/posix_system.h"

namespace przelicz {

Platform& nativePlatform() {
  static PosixFileSystem files;
  static PosixConsole console;
  static PosixClock clock;
  static PosixSystem system;
  static Platform platform{files, console, clock, system};
  return platform;
}

}  // namespace przelicz
