// Creating tables from a field list: DBCREATE, and __DBCREATE for a structure table.
#pragma once

#include <source_location>

#include "core/value.h"

namespace przelicz {

class Process;

// DBCREATE(fileName, fieldList, [driver], [keepOpen], [alias], [codePage]): writes a new
// table file (".dbf" added to a name without extension) from a field list, an array of
// arrays {name, type, length, decimals}, and its ".dbt" memo file when a memo field is
// listed; an existing file is replaced. The name is used whole: one that the platform cannot
// hold fails with the create error 20/1004, and nothing is written. keepOpen counts only when it is
// a logical: true opens the new table in the lowest empty work area, false in the current one
// (closing its table first), under the alias (default: the file's name part), shared unless the
// exclusive default is on. Without keepOpen the current work-area number is the same
// afterwards and the result is NIL; with it the result is whether the table is open (a
// failed open sets the network-error flag). Clears the network-error flag first.
// Raises (DBCMD) "Argument error" 1/1014 for a missing name or list or a malformed entry,
// 17/1010 and 18/1011 for the alias, "Create error" 20/1015 for an unknown driver or a
// refused entry (no file is written then), and the table's "Create error" 20/1004.
// Records the routine's statement `where` in the innermost call frame first (call_frames.h).
Value DBCREATE(Process& proc, const Value& fileName, const Value& fieldList,
               const Value& driver = Value(), const Value& keepOpen = Value(),
               const Value& alias = Value(), const Value& codePage = Value(),
               std::source_location where = std::source_location::current());

// __DBCREATE(fileName, [fromFile], [driver], [newArea], [alias], [codePage]): creates a
// structure table (FIELD_NAME C 10, FIELD_TYPE C 1, FIELD_LEN N 3, FIELD_DEC N 3) and opens
// it as DBUSEAREA does, in the current work area (closing its table first) or, with newArea
// true, the lowest empty one. A copy from fromFile is not supported: it is ignored. Returns
// whether the current work area holds a table. A BREAK out of the creation or the open
// closes the current table and passes on.
Value __DBCREATE(Process& proc, const Value& fileName, const Value& fromFile = Value(),
                 const Value& driver = Value(), const Value& newArea = Value(),
                 const Value& alias = Value(), const Value& codePage = Value(),
                 std::source_location where = std::source_location::current());

namespace inner {
// DBCREATE for the table layer's own use, without a line.
Value DBCREATE(Process& proc, const Value& fileName, const Value& fieldList, const Value& driver,
               const Value& keepOpen, const Value& alias, const Value& codePage);
}  // namespace inner

}  // namespace przelicz
