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
  Settings& s = proc.settings;
  s.exclusive = false;
  s.century = true;
  s.softSeek = true;
  s.deleted = true;  // the passes skip records marked deleted
  s.scoreboard = false;
  s.dateFormat = s.century ? "dd.mm.yyyy" : "dd.mm.yy";
  s.bell = false;
  s.wrap = true;
  s.confirm = true;
  SETCANCEL(proc, Value::logical(false));
  s.insert = true;
  SETCURSOR(proc, Value::integer(0));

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
