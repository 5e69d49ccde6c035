// Error records and how they reach the current handler.
//
// No layer throws failures at the program's routines: a layer that meets a run-time error
// fills an ErrorRecord and calls raiseError, then acts on the answer. Only two things unwind
// the C++ stack: the quit request (QuitSignal, caught once at the process entry) and BREAK
// (BreakSignal, caught by the innermost protected sequence).
#pragma once

#include <source_location>
#include <string>
#include <string_view>

#include "core/value.h"

namespace przelicz {

class Process;

// The record fields, in the order the record declares them, with their initial values.
struct ErrorRecord {
  Value args;  // array of the operation's arguments, or NIL
  bool canDefault = false;
  bool canRetry = false;
  bool canSubstitute = false;
  Value cargo;
  std::string description;
  std::string filename;
  int genCode = 0;
  std::string operation;
  int osCode = 0;
  int severity = 2;
  int subCode = 0;
  std::string subsystem;
  int tries = 0;
  std::string procName;
  int procLine = 0;
  std::string moduleName;
};

// Flags as the raisers pass them.
enum ErrorFlags : int { kCanRetry = 1, kCanSubstitute = 2, kCanDefault = 4 };

// General codes that the layers raise.
enum GenCode : int {
  kErrArg = 1,
  kErrBound = 2,
  kErrStrOverflow = 3,
  kErrNumOverflow = 4,
  kErrZeroDiv = 5,
  kErrNumErr = 6,
  kErrSyntax = 7,
  kErrCompTooComplex = 8,
  kErrMemLow = 11,
  kErrNoFunc = 12,
  kErrNoMethod = 13,
  kErrNoVar = 14,
  kErrNoAlias = 15,
  kErrNoVarMethod = 16,
  kErrAliasChars = 17,
  kErrAliasDup = 18,
  kErrCreate = 20,
  kErrOpen = 21,
  kErrClose = 22,
  kErrRead = 23,
  kErrWrite = 24,
  kErrPrint = 25,
  kErrUnsupported = 30,
  kErrLimit = 31,
  kErrCorruption = 32,
  kErrDataType = 33,
  kErrDataWidth = 34,
  kErrNoTable = 35,
  kErrNoOrder = 36,
  kErrShared = 37,
  kErrUnlocked = 38,
  kErrReadOnly = 39,
  kErrAppendLock = 40,
  kErrLock = 41,
};

// The fixed English description of a general code ("" for the codes without one).
std::string_view genCodeDescription(int genCode);

// What a raiser states about an error; makeError turns it into a record.
struct ErrorSpec {
  int genCode = 0;
  int subCode = 0;
  std::string_view subsystem;  // "BASE" when empty
  std::string_view operation;
  int flags = 0;  // ErrorFlags
  Value args;     // array or NIL
  std::string_view filename;
  int osCode = 0;
  std::string_view description;  // the code's description when empty
};

// A record filled as raisers fill it: severity 2, the subsystem ("BASE" if none), the
// description of the code unless one is given, the flags, and PROCNAME, PROCLINE and
// MODULENAME of the routine running now.
ErrorRecord makeError(Process& proc, const ErrorSpec& raised);
// The same without a process: the routine's name, line and module stay empty.
ErrorRecord makeError(const ErrorSpec& raised);
// For a routine that raises the error of an operation of its own (a comparison, LEN): as
// makeError, with the routine's statement `where` as the line (recorded in its call frame).
ErrorRecord routineError(Process& proc, const ErrorSpec& raised,
                         std::source_location where = std::source_location::current());

enum class ErrorAnswer { Retry, Default };

// Hands the record to the current handler (plain variant) and returns retry or default.
// Retry increases `TRIES`. BREAK from the handler propagates as BreakSignal; a quit request
// set by the handler propagates as QuitSignal. An answer the raiser does not accept, a
// missing handler and the nesting limit end the process as internal failures.
ErrorAnswer raiseError(Process& proc, ErrorRecord& record);

// The substitute variant: adds CANSUBSTITUTE and returns whatever the handler returns.
Value raiseErrorSubstitute(Process& proc, ErrorRecord& record);

// Thrown by BREAK; carries the value to the recovery clause.
struct BreakSignal {
  Value value;
};

// Thrown when the quit request is set; caught once, at the process entry.
struct QuitSignal {};

// BREAK([value]): leaves the innermost protected sequence.
[[noreturn]] void BREAK(Value value = Value());

// A protected sequence: runs `body`; a BREAK inside it runs `recover` with the value.
template <typename Body, typename Recover>
void protectedSequence(Body&& body, Recover&& recover) {
  try {
    body();
  } catch (BreakSignal& signal) {
    recover(signal.value);
  }
}

// ERRORBLOCK([handler]): returns the current handler; a code block becomes the new one.
Value ERRORBLOCK(Process& proc, const Value& handler = Value());

// Internal failures: 9001 "Error recovery failure", 9002 "No ERRORBLOCK() for error",
// 9003 "Too many recursive error handler calls", 9006 memory exhausted. Runs the process's
// emergency hooks (pending records, console release), then writes the title, text and call
// stack to the error output, shows the message box and exits with code 1.
[[noreturn]] void internalFailure(Process& proc, int code, std::string_view text);

}  // namespace przelicz
