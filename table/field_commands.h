// Field reads and assignments by name in the current work area.
#pragma once

#include <source_location>
#include <string_view>

#include "core/value.h"

namespace przelicz {

class Process;

// Each records the routine's statement `where` in the innermost call frame first
// (call_frames.h).
//
// Reads the field `name` of the current table's current record (names compare without
// regard to case). At the end position it is the value of the blank record. When the
// current work area has no such field, raises "Variable does not exist" (BASE 14/1003,
// CANRETRY, OPERATION the name) and looks again while the answer is retry; NIL otherwise.
Value FIELDGET(Process& proc, std::string_view name,
               std::source_location where = std::source_location::current());

// Assigns `value` to the field `name` of the current record. When there is no such field or
// the assignment fails (a read-only table, a missing lock, an unreadable record: each
// raised first), raises "Variable does not exist" and tries again while the answer is
// retry. Data type and width errors are raised and the assignment counts as done.
void FIELDPUT(Process& proc, std::string_view name, const Value& value,
              std::source_location where = std::source_location::current());

// The number (from 1) of the field `name` in the current table; 0 when there is none.
int FIELDPOS(Process& proc, std::string_view name);

}  // namespace przelicz
