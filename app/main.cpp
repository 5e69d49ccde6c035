// The process entry of przelicz: runs the start-up, MAIN and the shutdown on the machine's
// own platform and ends with their exit code.
#include <cstdio>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "app/routines.h"
#include "app/usage.h"
#include "core/process.h"
#include "platform/native.h"
#include "runtime/startup.h"

int main(int argc, char** argv) {
  using namespace przelicz;
  try {
    std::vector<std::string> arguments(argv, argv + argc);
    // Help and version do not do the job: nothing is opened, not even the console.
    if (std::optional<std::string> text = informationRequested(arguments)) {
      std::fwrite(text->data(), 1, text->size(), stdout);
      return std::fflush(stdout) == 0 ? 0 : 1;
    }
    Process proc(nativePlatform());
    return runProcess(proc, arguments,
                      [](Process& p, const Value& parameter) { MAIN(p, parameter); });
  } catch (const std::bad_alloc&) {
    // Before the process state exists (or after it is gone) the run's own report of
    // exhausted memory is not there yet; stderr is unbuffered, so this needs no memory.
    std::fputs("\nUnrecoverable error 9006: out of memory at start-up\n", stderr);
    return 1;
  }
}
