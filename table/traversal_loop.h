// DBEVAL's inline form for the runtime's own passes: the loop of traversal.h's DBEVAL with
// the action compiled into it. Not installed: it needs the work area's inline move.
#pragma once

#include <concepts>
#include <source_location>
#include <type_traits>

#include "table/traversal.h"
#include "table/work_area.h"
#include "table/work_area_registry.h"

namespace przelicz {

// DBEVAL with a C++ callable: the fast form for the program's own passes. Raises
// "Workarea not in use" (DBCMD 35/2001) without a table. Between records it lets a
// termination signal end the run (QuitSignal). A changed record is written back when the
// cursor moves on; after a full pass the cursor is at the end.
//
// The routine's statement `where` is recorded in the innermost call frame first
// (call_frames.h), and again after each run of the action and the conditions: a statement of
// theirs that fails names its own line, a failure of DBEVAL's own steps the line of DBEVAL.
//
// A template, so that the action of a pass is compiled into its loop: a record costs no
// call through a std::function, and a lambda's captures need no heap. Only the start (the
// checks and the first move) is out of line; the step to the next record is the work
// area's inline move, which stays in the cached block for all but one record per block.
// A template on the process too, as FIELDGET is (field_access.h): the loop is compiled where
// the caller has the whole process.
namespace traversal {
// Records the line, raises 35/2001 without a table and makes the first record of the scope
// current; the work area to visit, or nullptr when no record is to be visited.
WorkArea* start(Process& proc, const EvalScope& scope, int line);
}  // namespace traversal

template <std::same_as<Process> P, class Action>
requires std::is_invocable_v<Action&> &&
    (!std::is_same_v<std::remove_cvref_t<Action>, std::function<void()>>)void DBEVAL(
        P& proc, Action&& action, const EvalScope& scope = {},
        std::source_location where = std::source_location::current()) {
  const int line = static_cast<int>(where.line());
  WorkArea* area = traversal::start(proc, scope, line);
  if (!area) return;
  WorkAreaRegistry& registry = tables(proc);
  const int number = registry.currentNumber();
  int64_t counter = scope.nextCount.value_or(0);
  while (!area->isAtEnd()) {
    proc.pollTermination();
    if (scope.whileCondition && !scope.whileCondition()) break;
    if (!scope.forCondition || scope.forCondition()) action();
    proc.frames.markLine(line);
    if (scope.recordNumber) break;
    if (scope.nextCount && --counter < 1) break;
    // The action may have closed the table or opened another one in its place.
    area = registry.at(number);
    if (!area || !area->moveBy(1)) break;
  }
}

}  // namespace przelicz
