/*
 * Builds error records and takes them through the process's error handler. makeError fills a
 * record from a spec and stamps it with the innermost call frame; the raise functions then pass it
 * to callHandler, which limits nesting through the count kept in the process. The answer comes
 * back as retry, default or a substitute value, while BREAK and a quit request leave by exception.
 * What can't be settled this way ends in internalFailure, as does an error raised before
 * ERRORBLOCK has installed a handler.
 */
#include "core/error_record.h"

#include <array>
#include <cstdlib>
#include <string>

#include "core/process.h"
#include "platform/system.h"

namespace przelicz {

std::string_view genCodeDescription(int genCode) {
  // The code is the index, so an entry can't be removed or moved without shifting the texts after
  // it; unused codes keep an empty string. Code 5 gives Zero divisor, while -1 and 51 fall outside
  // the 51 entries and give an empty text.
  static constexpr std::array<std::string_view, 51> kDescriptions = {
      "Unknown error",                // 0
      "Argument error",               // 1
      "Bound error",                  // 2
      "String overflow",              // 3
      "Numeric overflow",             // 4
      "Zero divisor",                 // 5
      "Numeric error",                // 6
      "Syntax error",                 // 7
      "Operation too complex",        // 8
      "",                             // 9
      "",                             // 10
      "Memory low",                   // 11
      "Undefined function",           // 12
      "No exported method",           // 13
      "Variable does not exist",      // 14
      "Alias does not exist",         // 15
      "No exported variable",         // 16
      "Illegal characters in alias",  // 17
      "Alias already in use",         // 18
      "",                             // 19
      "Create error",                 // 20
      "Open error",                   // 21
      "Close error",                  // 22
      "Read error",                   // 23
      "Write error",                  // 24
      "Print error",                  // 25
      "",                             // 26
      "",                             // 27
      "",                             // 28
      "",                             // 29
      "Operation not supported",      // 30
      "Limit exceeded",               // 31
      "Corruption detected",          // 32
      "Data type error",              // 33
      "Data width error",             // 34
      "Workarea not in use",          // 35
      "Workarea not indexed",         // 36
      "Exclusive required",           // 37
      "Lock required",                // 38
      "Write not allowed",            // 39
      "Append lock failed",           // 40
      "Lock Failure",                 // 41
      "",                             // 42
      "",                             // 43
      "",                             // 44
      "",                             // 45
      "array access",                 // 46
      "array assign",                 // 47
      "array dimension",              // 48
      "not an array",                 // 49
      "conditional",                  // 50
  };
  if (genCode < 0 || genCode >= static_cast<int>(kDescriptions.size())) return "";
  return kDescriptions[genCode];
}

ErrorRecord makeError(Process& proc, const ErrorSpec& raised) {
  ErrorRecord e = makeError(raised);
  e.procName = PROCNAME(proc);
  e.procLine = PROCLINE(proc);
  e.moduleName = MODULENAME(proc);
  return e;
}

ErrorRecord routineError(Process& proc, const ErrorSpec& raised, std::source_location where) {
  // Has to come first: makeError copies the line out of the innermost frame.
  proc.frames.markLine(where);
  return makeError(proc, raised);
}

ErrorRecord makeError(const ErrorSpec& raised) {
  ErrorRecord e;
  e.severity = 2;
  e.genCode = raised.genCode;
  e.subCode = raised.subCode;
  e.subsystem = raised.subsystem.empty() ? "BASE" : std::string(raised.subsystem);
  e.description = raised.description.empty() ? std::string(genCodeDescription(raised.genCode))
                                             : std::string(raised.description);
  e.operation = raised.operation;
  e.osCode = raised.osCode;
  e.filename = raised.filename;
  // Each flag is a single bit: flags of 5 (1 + 4) set canRetry and canDefault and leave
  // canSubstitute false.
  e.canRetry = raised.flags & kCanRetry;
  e.canSubstitute = raised.flags & kCanSubstitute;
  e.canDefault = raised.flags & kCanDefault;
  e.args = raised.args;
  return e;
}

namespace {

// Calls the handler under the nesting guard and returns its result. BreakSignal and
// QuitSignal pass through; the count is restored on every path.
Value callHandler(Process& proc, ErrorRecord& record) {
  if (!proc.errorHandler.isBlock()) internalFailure(proc, 9002, "No ERRORBLOCK() for error");
  // With a limit of 2, an error raised inside a handler still reaches the handler, but one raised
  // inside that second call ends here.
  if (proc.errorNesting >= proc.settings.errorNestingLimit)
    internalFailure(proc, 9003, "Too many recursive error handler calls");
  ++proc.errorNesting;
  struct Restore {
    int& count;
    ~Restore() { --count; }
  } restore{proc.errorNesting};
  // The handler sees the record itself: a copy that shares nothing would lose what it
  // writes into CARGO, so the record travels by a non-owning pointer.
  std::shared_ptr<ErrorRecord> view(&record, [](ErrorRecord*) {});
  Value argument = Value::object(view);
  Value answer = proc.errorHandler.call(std::span<const Value>(&argument, 1));
  // Tested before the answer is looked at, so a handler that asks to quit may return anything.
  if (proc.quitRequested) throw QuitSignal{};
  return answer;
}

}  // namespace

ErrorAnswer raiseError(Process& proc, ErrorRecord& record) {
  Value answer = callHandler(proc, record);
  if (answer.isLogical()) {
    // True means retry and false means default, each accepted only if the record allows it. With
    // flags of 4, an answer of true falls through to failure 9001. The count of tries grows in the
    // raiser's own record, so it carries over when that record is raised again.
    if (answer.asLogical() && record.canRetry) {
      ++record.tries;
      return ErrorAnswer::Retry;
    }
    if (!answer.asLogical() && record.canDefault) return ErrorAnswer::Default;
  }
  internalFailure(proc, 9001, "Error recovery failure");
}

Value raiseErrorSubstitute(Process& proc, ErrorRecord& record) {
  record.canSubstitute = true;
  return callHandler(proc, record);
}

void BREAK(Value value) { throw BreakSignal{std::move(value)}; }

Value ERRORBLOCK(Process& proc, const Value& handler) {
  Value previous = proc.errorHandler;
  // NIL therefore never clears the handler: once a block is installed, this call can only replace
  // it.
  if (handler.isBlock()) proc.errorHandler = handler;
  return previous;
}

void internalFailure(Process& proc, int code, std::string_view text) {
  std::string title = "Unrecoverable error " + std::to_string(code) + ": ";
  std::string out = "\n" + title + std::string(text) + "\n";
  // Lists frames from the innermost outward until at() returns null. The text is complete before
  // the emergency hooks run, so they can't alter the stack it shows.
  for (int level = 0; const CallFrame* frame = proc.frames.at(level); ++level) {
    out += "Called from " + std::string(frame->name) + "(" + std::to_string(frame->line) + ")\n";
  }
  // The console first: on a terminal the text then stands on a clean screen in the
  // terminal's own mode, not in the middle of the program's windows.
  proc.runEmergencyHooks();
  proc.writeErrorOutput(out);
  proc.platform.system.messageBox(title, text);
  proc.platform.system.exitNow(1);
  std::abort();  // exitNow does not return
}

}  // namespace przelicz
