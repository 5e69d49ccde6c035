// DBEVAL: evaluating an action for the records of the current table, with the deleted
// filter, in record-number order.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <source_location>
#include <type_traits>

#include "core/process.h"
#include "core/value.h"
#include "table/work_area.h"
#include "table/work_area_registry.h"

namespace przelicz {

// Which records DBEVAL visits. Without recordNumber, nextCount, whileCondition and rest it
// starts at the first record the deleted filter lets through and goes to the end.
struct EvalScope {
  std::function<bool()> forCondition;    // empty: every visited record
  std::function<bool()> whileCondition;  // empty: no condition
  std::optional<int64_t> nextCount;      // at most this many records from the current one
  std::optional<int64_t> recordNumber;   // only this record (without the deleted filter)
  bool rest = false;                     // start at the current record
};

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
namespace traversal {
// Records the line, raises 35/2001 without a table and makes the first record of the scope
// current; the work area to visit, or nullptr when no record is to be visited.
WorkArea* start(Process& proc, const EvalScope& scope, int line);
}  // namespace traversal

template <class Action>
requires std::is_invocable_v<Action&>
void DBEVAL(Process& proc, Action&& action, const EvalScope& scope = {},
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

// DBEVAL(action, forCondition, whileCondition, nextCount, recordNumber, rest) with code
// blocks. Raises 35/2001 without a table, then "Argument error" (DBCMD 1/2019) for an
// argument of the wrong kind. A condition's result counts as true when it is the logical
// true, a number other than 0, or a one-character text whose code is not 0.
void DBEVAL(Process& proc, const Value& action, const Value& forCondition = Value(),
            const Value& whileCondition = Value(), const Value& nextCount = Value(),
            const Value& recordNumber = Value(), const Value& rest = Value(),
            std::source_location where = std::source_location::current());

}  // namespace przelicz
