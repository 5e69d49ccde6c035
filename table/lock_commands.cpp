/*
 * Runs the lock and append commands on the current work area. Each notes the calling line, gets
 * the table through tableFor and leaves the work to the WorkArea, so a missing table is reported
 * in one place.
 */
#include "table/lock_commands.h"

#include "core/process.h"
#include "table/commands.h"
#include "table/table_errors.h"
#include "table/work_area.h"

namespace przelicz {

namespace {

// On null the error has already been raised; the caller just returns.
WorkArea* tableFor(Process& proc, std::string_view operation) {
  WorkArea* area = currentWorkArea(proc);
  if (!area) raiseCommandError(proc, kErrNoTable, kSubNoTable, operation, true);
  return area;
}

}  // namespace

bool FLOCK(Process& proc, std::source_location where) {
  proc.frames.markLine(where);
  WorkArea* area = tableFor(proc, "FLOCK");
  if (!area) return false;
  return area->lockRequest(LockMethod::File);
}

bool RLOCK(Process& proc, std::source_location where) {
  proc.frames.markLine(where);
  WorkArea* area = tableFor(proc, "RLOCK");
  if (!area) return false;
  return area->lockRequest(LockMethod::RecordAlone);
}

void DBAPPEND(Process& proc, const Value& unlockOthers, std::source_location where) {
  proc.frames.markLine(where);
  WorkArea* area = tableFor(proc, "DBAPPEND");
  if (!area) return;
  // Only a logical false keeps the other locks; NIL or a value of another type releases them.
  bool releaseOthers = !(unlockOthers.isLogical() && !unlockOthers.asLogical());
  proc.netErr = false;
  if (!area->appendBlankRecord(releaseOthers)) proc.netErr = true;
}

}  // namespace przelicz
