// The process entry of przelicz: runs the start-up, MAIN and the shutdown on the machine's
// own platform and ends with their exit code.
#include <string>
#include <vector>

#include "app/routines.h"
#include "platform/native.h"
#include "runtime/core/process.h"
#include "runtime/startup.h"

int main(int argc, char** argv) {
  using namespace przelicz;
  std::vector<std::string> arguments(argv, argv + argc);
  Process proc(nativePlatform());
  return runProcess(proc, arguments,
                    [](Process& p, const Value& parameter) { MAIN(p, parameter); });
}
