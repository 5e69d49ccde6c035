// Creating a table from a one-line definition text, with the creation log of document tables.
#pragma once

#include <source_location>
#include <span>

#include "core/value.h"

namespace przelicz {

class Process;

// TWORZ(definition, [unused], [number]): creates the empty table "NAME,F1,T1,L1,D1,..." names
// (replacing a file of that name), by way of a temporary structure table strukt<nn>.dbf in the
// current directory (nn: STR2 of a non-zero third argument, else of the current seconds; a
// stale file that cannot be erased moves on to the next number). A document table (name with
// "\DOWOD", not "ROB\DOWOD") gets an entry at the head of DOWOD.LOG naming the two routines
// above TWORZ; the previous log is kept as dowod_.txt. The caller's work area is selected
// again afterwards (its table closed when a file had to be erased first).
// False, after "Plik strukt.dbf niedostepny" in the brief message window, when the temporary
// table could not be opened within 5 attempts, or when all 100 temporary names are held by
// files that cannot be erased. Errors of table creation and of the log are raised as run-time
// errors.
Value TWORZ(Process& proc, std::span<const Value> args,
            std::source_location where = std::source_location::current());

}  // namespace przelicz
