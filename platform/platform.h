// The seam to the operating system. Everything above platform/ reaches files, the console,
// time and process services only through these interfaces; CMake picks the implementation
// (posix/ or windows/), and memory/ is the double the unit tests run on.
#pragma once

namespace przelicz {

class FileSystem;
class Console;
class Clock;
class SystemServices;

struct Platform {
  FileSystem& files;
  Console& console;
  Clock& clock;
  SystemServices& system;
};

}  // namespace przelicz
