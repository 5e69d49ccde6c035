#include "runtime/startup.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/system.h"
#include "runtime/build_info.h"
#include "runtime/core/error_record.h"
#include "runtime/core/process.h"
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

}  // namespace

void __QUIT(Process& proc) {
  proc.quitRequested = true;
  throw QuitSignal{};
}

int runProcess(Process& proc, const std::vector<std::string>& arguments,
               const StartRoutine& start) {
  SystemServices& sys = proc.platform.system;
  sys.resetFloatingPoint();
  proc.arguments = arguments;
  proc.quitRequested = false;
  proc.exitCode = 0;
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
  }

  // The shutdown runs once; a quit requested while it runs only ends it early.
  try {
    closeAllTables(proc);
  } catch (const QuitSignal&) {
  } catch (const BreakSignal&) {
  }
  proc.errorHandler = Value();
  if (consoleUp) consoleRelease(proc);
  return proc.exitCode;
}

}  // namespace przelicz
