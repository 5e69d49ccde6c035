#include "base/message_window.h"
#include "base/routines.h"
#include "core/call_frames.h"
#include "core/error_record.h"
#include "core/process.h"
#include "screen/console_setup.h"
#include "screen/screen.h"

namespace przelicz {

namespace {

Value integer(int n) { return Value::integer(n); }

// LEN(text) of the message, at the routine's statement `where`; a missing or non-text message
// is an argument error.
int64_t messageLength(Process& proc, const Value& text,
                      std::source_location where = std::source_location::current()) {
  if (text.isText()) return static_cast<int64_t>(text.asText().size());
  ErrorRecord e = routineError(
      proc, {.genCode = kErrArg, .subCode = 1111, .operation = "LEN", .args = Value::array({text})},
      where);
  Value substitute = raiseErrorSubstitute(proc, e);
  // A substitute that is not a number counts as length 0, which puts the start at column 20 + 31 =
  // 51.
  return substitute.isNumeric() ? substitute.asInt64() : 0;
}

}  // namespace

Value _OKNO_(Process& proc, std::span<const Value> args, std::source_location where) {
  RoutineFrame frame(proc, "_OKNO_", where);
  const size_t count = args.size();
  const Value text = count > 0 ? args[0] : Value();
  const Value mode = count > 1 ? args[1] : Value();

  const int row = ROW(proc), col = COL(proc);
  const bool numericMode = count == 2 && mode.isNumeric();
  Value saved;
  if (count == 1 || numericMode) saved = saveMessageWindow(proc);

  const Value oldColor = Value::text(SETCOLOR(proc));
  const double modeValue = numericMode ? mode.asDouble() : 0.0;
  if (numericMode && modeValue != 1) {
    frameMessageWindow(proc, "W+/R");
    SETCOLOR(proc, Value::text(modeValue == 0 ? "\"RG+/N\"" : "\"R+/N\""));
  } else {
    frameMessageWindow(proc, "0/7");
    SETCOLOR(proc, Value::text("\"W+/N\""));
  }
  showInMessageWindow(proc, text, messageLength(proc, text));

  // A message that waits to be read also goes to the error output when that is not the
  // screen (no terminal, or a log beside it), so that a log can read it. The lasting form, a
  // notice its caller takes away again, is not a message of that kind.
  if ((count == 1 || numericMode) && errorOutputBesideScreen(proc) && text.isText()) {
    proc.writeErrorOutput(std::string(text.asText()) + "\n");
  }

  if (count == 1) {
    INKEY(proc, integer(1));
  } else if (numericMode) {
    INKEY(proc, mode);
  }

  SETCOLOR(proc, oldColor);
  if (!saved.isNil()) restoreMessageWindow(proc, saved);
  DEVPOS(proc, integer(row), integer(col));
  return Value::logical(true);
}

}  // namespace przelicz
