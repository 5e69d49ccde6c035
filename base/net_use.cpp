/*
 * Opens a table by repeated attempts, with a notice on the screen for most exclusive opens. The
 * screen under the window is saved first and put back on both ways out of the loop, whether or not
 * a notice was drawn. Success is judged by NETERR after each DBUSEAREA.
 */
#include "base/message_window.h"
#include "base/routines.h"
#include "core/call_frames.h"
#include "core/error_record.h"
#include "core/process.h"
#include "core/text_compare.h"
#include "platform/file_names.h"
#include "screen/screen.h"
#include "table/commands.h"
#include "value/arithmetic.h"

namespace przelicz {

Value NET_USE(Process& proc, const Value& FILE, const Value& NAZWA, const Value& EX_USE, Value WAIT,
              std::source_location where) {
  RoutineFrame frame(proc, "NET_USE", where);
  const Value saved = saveMessageWindow(proc);

  // Anything but a logical true, a value of another kind included, means a shared open.
  const bool exclusive = EX_USE.isLogical() && EX_USE.asLogical();
  if (exclusive && FILE.isText()) {
    const std::string name = upperAscii(FILE.asText());
    if (!textEquals(proc.settings, name, "ROB\\") && !textEquals(proc.settings, name, "STRUKT")) {
      // The second argument is not a number, so _OKNO_ neither waits nor restores the screen: the
      // notice stays up during the attempts and is removed here through `saved`.
      const Value notice[] = {Value::text("Otwieram plik " + FILE.asText() + ".dbf"),
                              Value::text("...")};
      _OKNO_(proc, notice);
    }
  }

  if (!WAIT.isNumeric()) {
    // WAIT = 0 on a non-number: the comparison itself is the argument error.
    ErrorRecord e = routineError(proc, {.genCode = kErrArg,
                                        .subCode = 1071,
                                        .operation = "=",
                                        .args = Value::array({WAIT, Value::integer(0)})});
    WAIT = raiseErrorSubstitute(proc, e);
    // A substitute that is no number either becomes 0, which means trying without limit.
    if (!WAIT.isNumeric()) WAIT = Value::integer(0);
  }
  // Decided once, before the countdown, so that a WAIT that counts down to 0 ends the loop instead
  // of turning it endless. WAIT 1 makes one attempt, 2.5 makes three (2.5, 1.5, 0.5), and a
  // negative WAIT makes none and returns false.
  const bool forever = WAIT.asDouble() == 0;
  while (forever || WAIT.asDouble() > 0) {
    DBUSEAREA(proc, Value::logical(false), Value(), FILE, NAZWA, Value::logical(!exclusive),
              Value::logical(false));
    if (!NETERR(proc)) {
      restoreMessageWindow(proc, saved);
      return Value::logical(true);
    }
    // Waits up to a second, less if a key arrives, and does so after the last failed attempt too.
    INKEY(proc, Value::integer(1));
    WAIT = addConstant(proc, WAIT, -1);
  }
  restoreMessageWindow(proc, saved);
  return Value::logical(false);
}

}  // namespace przelicz
