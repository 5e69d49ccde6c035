// The table commands that the program's routines call: opening and closing tables, the
// network-error flag and the selection of work areas.
#pragma once

#include <source_location>
#include <string_view>

#include "core/value.h"

namespace przelicz {

class Process;
class WorkArea;

// DBUSEAREA(newArea, driver, fileName, alias, shared, readOnly, codePage): opens a table.
// Clears the network-error flag; closes the table of the current work area first unless
// newArea is true (also when the open then fails); with newArea true, opens in the lowest
// empty work area. The driver is the default ("DBFNTX") unless a non-empty text names
// another; the alias defaults to the file's name part; ".dbf" is added to a name without
// extension; shared and readOnly default to the opposite of the exclusive default and to
// false. The name is used whole: one that the platform cannot hold (a part longer than 255
// bytes, a NUL byte) fails with the open error. Raises the argument errors 1005 and 1015,
// the alias errors 1010 and 1011 and the open errors of the table. A failed open sets the
// network-error flag and leaves the work area empty. Arguments of the wrong kind count as not
// given.
//
// Each command records the routine's statement `where` in the innermost call frame first
// (call_frames.h); the `inner::` forms below are the same commands for the table layer's own
// use, without a line.
void DBUSEAREA(Process& proc, const Value& newArea, const Value& driver, const Value& fileName,
               const Value& alias, const Value& shared, const Value& readOnly,
               const Value& codePage = Value(),
               std::source_location where = std::source_location::current());
// The same with typed arguments; an empty driver or alias counts as not given.
void DBUSEAREA(Process& proc, bool newArea, std::string_view driver, std::string_view fileName,
               std::string_view alias, bool shared, bool readOnly,
               std::source_location where = std::source_location::current());

// DBCLOSEAREA(): closes the table of the current work area (writing its pending record);
// the number stays current. Without a table does nothing.
void DBCLOSEAREA(Process& proc, std::source_location where = std::source_location::current());

namespace inner {
void DBUSEAREA(Process& proc, const Value& newArea, const Value& driver, const Value& fileName,
               const Value& alias, const Value& shared, const Value& readOnly,
               const Value& codePage = Value());
void DBCLOSEAREA(Process& proc);
}  // namespace inner

// NETERR([newValue]): the network-error flag, after setting it when a logical is given.
bool NETERR(Process& proc, const Value& newValue = Value());

// SELECT([alias]): without an argument the current work-area number; with a text the
// number it stands for (0 when none); with anything else 0.
int SELECT(Process& proc);
int SELECT(Process& proc, const Value& alias);

// USED(): whether the current work area holds a table.
bool USED(Process& proc);

// DBSELECTAREA(area or alias): a number 1 to 65535 becomes current; any other number, or a
// text standing for 0, selects the lowest empty number; a text standing for no number
// raises "Alias does not exist" (BASE 15/1002, retried while the answer is retry) and
// leaves the selection as it was.
void DBSELECTAREA(Process& proc, const Value& area,
                  std::source_location where = std::source_location::current());

// Closes every open table as DBCLOSEAREA does, in ascending order of work-area number.
// Called at every orderly end of the process.
void closeAllTables(Process& proc);

// The table of the current work area, or nullptr.
WorkArea* currentWorkArea(Process& proc);

}  // namespace przelicz
