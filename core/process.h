// All process-wide state in one object: settings, work areas, screen and keys, the
// network-error flag, the error handler and its nesting count, the quit request, the exit
// code and the call frames. A test creates one fresh over the memory platform.
#pragma once

#include <csignal>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/call_frames.h"
#include "core/numeric_context.h"
#include "core/settings.h"
#include "core/value.h"
#include "platform/platform.h"
#include "platform/system.h"

namespace przelicz {

class WorkAreaRegistry;  // table/work_area_registry.h
class TableContext;      // table/table_context.h
class ScreenContext;     // screen/screen_context.h
class FileHandleTable;   // util/file_handles.h

struct StartupSwitches {
  bool info = false;
  bool build = false;
  bool noMouse = false;
  bool noAlert = false;
};

class Process final : public NumericContext {
 public:
  explicit Process(Platform& platform);
  ~Process();
  Process(const Process&) = delete;
  Process& operator=(const Process&) = delete;

  Platform& platform;
  Settings settings;
  CallFrames frames;

  // Error handling: the current handler (a code block, or NIL before ERRORSYS) and the
  // number of handler calls in progress.
  Value errorHandler;
  int errorNesting = 0;

  bool netErr = false;
  bool quitRequested = false;
  int exitCode = 0;
  // The termination signal that ended the run (SIGTERM, SIGHUP), or 0.
  int terminatedBy = 0;
  // A last word for the error output, written after the console is released (so that it
  // stays on a terminal): why the run ended where it did. Empty: none.
  std::string closingNote;

  std::vector<std::string> arguments;  // argument 0 is the program's path
  StartupSwitches switches;
  int errorOutput = -1;  // -1 standard error, 0 standard output, n a file handle

  // State that a layer above keeps for the process, made by that layer on first use and
  // reached through it: the files the file functions (FOPEN, FCREATE, ...) hold open
  // (fileHandles(proc)), the tables' view of the process (tableContext(proc)), the work
  // areas (tables(proc)) and the screen's view with the console state (screenContext(proc)).
  // They go in reverse order of these lines: the console state first, then the work areas
  // (closing their tables), then the tables' view, then the file handles. The platform
  // outlives them all.
  std::shared_ptr<FileHandleTable> fileHandles;
  std::shared_ptr<TableContext> tableContext;
  std::shared_ptr<WorkAreaRegistry> workAreas;
  std::shared_ptr<ScreenContext> screenContext;

  // The numeric operations' view: settings.decimals (read in place by NumericContext), and
  // makeError + raiseErrorSubstitute.
  Value raiseSubstitutable(const ErrorSpec& raised) override;

  // Writes to the error output chosen at start-up, and to the debugger output.
  void writeErrorOutput(std::string_view text);

  // Things that must happen even when the process ends without its shutdown (an internal
  // failure): pending records reach their files, the terminal is put back. Run innermost
  // (last added) first.
  void addEmergencyHook(std::function<void()> hook) { emergencyHooks_.push_back(std::move(hook)); }
  void runEmergencyHooks();

  // Raises QuitSignal when a termination signal asked for the orderly shutdown; the exit
  // code becomes 128 + the signal number. Called at the points where the run may stop:
  // key waits and record traversal.
  void pollTermination() {
    const int sig = terminationFlag_ ? *terminationFlag_ : platform.system.pendingTermination();
    if (sig != 0) [[unlikely]] {
      quitForTermination(sig);
    }
  }

 private:
  // Where the platform keeps the pending termination signal, when it has such a place.
  const volatile sig_atomic_t* terminationFlag_;
  void quitForTermination(int sig);
  std::vector<std::function<void()>> emergencyHooks_;
};

// The process's work-area registry, made on first use by the table layer
// (table/work_area_registry.h). Inline, here where the process is whole: every field read
// and assignment of a table pass asks for it.
WorkAreaRegistry& makeTables(Process& proc);
inline WorkAreaRegistry& tables(Process& proc) {
  if (proc.workAreas) [[likely]] {
    return *proc.workAreas;
  }
  return makeTables(proc);
}

}  // namespace przelicz
