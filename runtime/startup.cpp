#include "runtime/startup.h"

#include <cstdio>
#include <cstdlib>
#include <new>
#include <string>

#include "core/error_record.h"
#include "core/process.h"
#include "platform/system.h"
#include "runtime/build_info.h"
#include "runtime/default_error.h"
#include "runtime/startup_switches.h"
#include "screen/console_setup.h"
#include "table/commands.h"

namespace przelicz {

namespace {

// STDERR: absent, the standard error; present with no value or 0, the standard output;
// n > 0, the operating-system file handle n.
int chooseErrorOutput(Process& proc) {
  std::optional<std::string> v = findSwitch("STDERR", proc.arguments, proc.platform.system);
  if (!v) return -1;
  int n = std::atoi(v->c_str());
  return n > 0 ? n : 0;
}

void writeInfo(Process& proc) {
  SystemServices& sys = proc.platform.system;
  std::string text;
  text += std::string(kVersionText) + "\n";
  text += sys.operatingSystemName() + "\n";
  text += std::string(kCompilerDescription) + "\n";
  char line[256];
  std::snprintf(line, sizeof line,
                "DS avail=%luKB  OS avail=%luKB  EMM avail=%luKB  MemStat:%s  MT:%s  Opt:%i\n",
                static_cast<unsigned long>(sys.availablePhysicalKB()),
                static_cast<unsigned long>(sys.availableVirtualKB()), 0UL, "Off", "Off", 0);
  text += line;
  proc.writeErrorOutput(text);
}

void writeBuild(Process& proc) {
  std::string text;
  text += "Build information\n";
  text += std::string("  Version ....: ") + kVersionText + "\n";
  text += std::string("  Compiler ...: ") + kCompilerDescription + "\n";
  text += std::string("  Build date .: ") + kBuildDate + "\n";
  text += std::string("  Mode .......: ") + kBuildOptimisation + "\n";
  proc.writeErrorOutput(text);
}

// Exhausted memory anywhere in the run is internal failure 9006. The new-handler reports it
// where the request failed, before anything unwinds: the call frames are still there for
// the report, and no failing allocation inside a noexcept function can reach
// std::terminate. The report, the emergency flush of pending table writes and the console
// release need a little memory themselves; the reserve taken at start is given back first
// so that they find it. The handler has no way to get at its process but this pointer.
Process* gRunningProcess = nullptr;
void* gMemoryReserve = nullptr;
bool gReportingExhaustion = false;
constexpr size_t kMemoryReserveBytes = 1 << 20;

void reportExhaustedMemory(std::string_view text) {
  std::free(gMemoryReserve);
  gMemoryReserve = nullptr;
  if (gReportingExhaustion || !gRunningProcess) {
    // The report itself ran out of memory: the plainest message there is, and out.
    std::fputs("\nUnrecoverable error 9006: out of memory\n", stderr);
    std::_Exit(1);
  }
  gReportingExhaustion = true;
  internalFailure(*gRunningProcess, 9006, text);
}

void onOutOfMemory() { reportExhaustedMemory("operator new: out of memory"); }

// Holds the new-handler and the reserve for the length of one runProcess.
class ExhaustedMemoryGuard {
 public:
  explicit ExhaustedMemoryGuard(Process& proc) {
    gRunningProcess = &proc;
    gReportingExhaustion = false;
    if (!gMemoryReserve) gMemoryReserve = std::malloc(kMemoryReserveBytes);
    previous_ = std::set_new_handler(onOutOfMemory);
  }
  ~ExhaustedMemoryGuard() {
    std::set_new_handler(previous_);
    gRunningProcess = nullptr;
    gReportingExhaustion = false;
    std::free(gMemoryReserve);
    gMemoryReserve = nullptr;
  }
  ExhaustedMemoryGuard(const ExhaustedMemoryGuard&) = delete;
  ExhaustedMemoryGuard& operator=(const ExhaustedMemoryGuard&) = delete;

 private:
  std::new_handler previous_;
};

}  // namespace

void __QUIT(Process& proc) {
  proc.quitRequested = true;
  throw QuitSignal{};
}

int runProcess(Process& proc, const std::vector<std::string>& arguments,
               const StartRoutine& start) {
  ExhaustedMemoryGuard memoryGuard(proc);
  SystemServices& sys = proc.platform.system;
  sys.resetFloatingPoint();
  proc.arguments = arguments;
  proc.quitRequested = false;
  proc.exitCode = 0;
  proc.terminatedBy = 0;
  proc.closingNote.clear();
  proc.errorHandler = Value();

  proc.switches.info = findSwitch("INFO", arguments, sys).has_value();
  proc.switches.build = findSwitch("BUILD", arguments, sys).has_value();
  proc.switches.noMouse = findSwitch("NOMOUSE", arguments, sys).has_value();
  proc.switches.noAlert = findSwitch("NOALERT", arguments, sys).has_value();
  proc.errorOutput = chooseErrorOutput(proc);

  bool consoleUp = false;
  try {
    consoleSetup(proc);
    consoleUp = true;
    if (proc.switches.info) writeInfo(proc);
    if (proc.switches.build) writeBuild(proc);
    ERRORSYS(proc);

    std::vector<std::string> params = programParameters(arguments);
    Value first = params.empty() ? Value() : Value::text(params.front());
    start(proc, first);
  } catch (const QuitSignal&) {
  } catch (const BreakSignal&) {
    // A BREAK outside every protected sequence ends the start routine.
  } catch (const std::bad_alloc&) {
    // Thrown without the new-handler (an array size beyond every limit): the same failure.
    reportExhaustedMemory("operator new[]: out of memory");
  }

  // The shutdown runs once; a quit requested while it runs only ends it early.
  try {
    closeAllTables(proc);
  } catch (const QuitSignal&) {
  } catch (const BreakSignal&) {
  } catch (const std::bad_alloc&) {
    reportExhaustedMemory("operator new[]: out of memory");
  }
  proc.errorHandler = Value();
  if (consoleUp) consoleRelease(proc);
  if (!proc.closingNote.empty()) proc.writeErrorOutput(proc.closingNote);
  return proc.exitCode;
}

}  // namespace przelicz
