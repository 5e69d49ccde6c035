// DBEVAL: evaluating an action for the records of the current table, with the deleted
// filter, in record-number order.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <source_location>

#include "core/value.h"

namespace przelicz {

class Process;

// Which records DBEVAL visits. Without recordNumber, nextCount, whileCondition and rest it
// starts at the first record the deleted filter lets through and goes to the end.
struct EvalScope {
  std::function<bool()> forCondition;    // empty: every visited record
  std::function<bool()> whileCondition;  // empty: no condition
  std::optional<int64_t> nextCount;      // at most this many records from the current one
  std::optional<int64_t> recordNumber;   // only this record (without the deleted filter)
  bool rest = false;                     // start at the current record
};

// DBEVAL with a C++ callable: raises "Workarea not in use" (DBCMD 35/2001) without a table.
// Between records it lets a termination signal end the run (QuitSignal). A changed record is
// written back when the cursor moves on; after a full pass the cursor is at the end.
//
// The routine's statement `where` is recorded in the innermost call frame first
// (call_frames.h), and again after each run of the action and the conditions: a statement of
// theirs that fails names its own line, a failure of DBEVAL's own steps the line of DBEVAL.
// The program's own passes use the inline form of traversal_loop.h, which visits the same
// records in the same way without a call through std::function per record.
void DBEVAL(Process& proc, const std::function<void()>& action, const EvalScope& scope = {},
            std::source_location where = std::source_location::current());

// DBEVAL(action, forCondition, whileCondition, nextCount, recordNumber, rest) with code
// blocks. Raises 35/2001 without a table, then "Argument error" (DBCMD 1/2019) for an
// argument of the wrong kind. A condition's result counts as true when it is the logical
// true, a number other than 0, or a one-character text whose code is not 0.
void DBEVAL(Process& proc, const Value& action, const Value& forCondition = Value(),
            const Value& whileCondition = Value(), const Value& nextCount = Value(),
            const Value& recordNumber = Value(), const Value& rest = Value(),
            std::source_location where = std::source_location::current());

}  // namespace przelicz
