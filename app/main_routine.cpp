#include "app/routines.h"
#include "base/routines.h"
#include "core/call_frames.h"
#include "core/process.h"
#include "screen/screen.h"

namespace przelicz {

void MAIN(Process& proc, const Value& /*PAR: accepted and never read*/,
          std::source_location where) {
  RoutineFrame frame(proc, "MAIN", where);
  // A termination signal outside the passes comes while nothing has been changed.
  struct TerminationNote {
    Process& proc;
    ~TerminationNote() {
      if (proc.terminatedBy == 0 || !proc.closingNote.empty()) return;
      noteTermination(proc, [] { return " before the recalculation; the table was not changed"; });
    }
  } note{proc};
  const Value on = Value::logical(true), off = Value::logical(false);
  SET(proc, kSetExclusive, off);
  SET(proc, kSetCentury, on);
  SET(proc, kSetSoftSeek, on);
  SET(proc, kSetDeleted, on);  // the passes skip records marked deleted
  SET(proc, kSetScoreboard, off);
  SET(proc, kSetDateFormat,
      Value::text(SET(proc, kSetCentury).asLogical() ? "dd.mm.yyyy" : "dd.mm.yy"));
  SET(proc, kSetBell, off);
  SET(proc, kSetWrap, on);
  SET(proc, kSetConfirm, on);
  SET(proc, kSetCancel, off);
  SET(proc, kSetInsert, on);
  SET(proc, kSetCursor, Value::integer(0));

  // Clear the screen in the current colours and put the position at the top left.
  SCROLL(proc);
  SETPOS(proc, Value::integer(0), Value::integer(0));

  if (!FILE_X(proc, Value::text("AS.DBF")).asLogical()) {
    const Value message[] = {Value::text("NIE brak as.dbf"), Value::integer(5)};
    _OKNO_(proc, message);
    return;
  }
  if (!NET_USE(proc, Value::text("as"), Value::text("as"), Value::logical(true), Value::integer(1))
           .asLogical()) {
    const Value message[] = {Value::text("NIE ktos pracuje"), Value::integer(5)};
    _OKNO_(proc, message);
    return;
  }
  recalculatePrices(proc);
}

}  // namespace przelicz
