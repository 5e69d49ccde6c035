// The lock and append commands on the table of the current work area: FLOCK, RLOCK and
// DBAPPEND.
#pragma once

#include <source_location>

#include "core/value.h"

namespace przelicz {

class Process;

// Each records the routine's statement `where` in the innermost call frame first
// (call_frames.h).
//
// FLOCK(): locks the whole table of the current work area (storing the pending record and
// releasing the record locks first). True when the table is file-locked afterwards; an
// exclusive table answers true at once. A refused lock raises nothing. Without a table
// raises "Workarea not in use" (DBCMD 35/2001, CANDEFAULT) and answers false.
bool FLOCK(Process& proc, std::source_location where = std::source_location::current());

// RLOCK(): locks the current record alone, releasing the other record locks. True when it
// is locked afterwards (an exclusive table: true at once). Without a table raises
// "Workarea not in use" and answers false.
bool RLOCK(Process& proc, std::source_location where = std::source_location::current());

// DBAPPEND([unlockOthers]): appends a blank record to the table of the current work area
// and makes it current. unlockOthers is true unless a logical false is given. Clears the
// network-error flag first and sets it when the append fails ("Append lock failed" with
// the default handling, "Write not allowed" for a read-only table). Without a table raises
// "Workarea not in use" and appends nothing.
void DBAPPEND(Process& proc, const Value& unlockOthers = Value(),
              std::source_location where = std::source_location::current());

}  // namespace przelicz
