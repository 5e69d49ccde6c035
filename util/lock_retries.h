// The library's lock and append retries on the table of the current work area. Each tries
// once, then again with half-second waits (INKEY(0.5)) while time remains: `seconds` is
// counted down by 0.5 per wait, whatever the wait really lasted (a key press shortens it);
// 0 means without limit, a negative allowance allows the single attempt only. A refused
// lock or append is no error: the answer is false, and nothing is shown.
//
// Without a table the first attempt raises "Workarea not in use". An allowance that is not
// a number raises the argument error of "=" (BASE 1/1071) after a refused first attempt.
#pragma once

#include <source_location>

#include "core/value.h"

namespace przelicz {

class Process;

// FIL_LOCK(seconds): true when the file lock is held. The wait comes before each further
// attempt: attempt, then (wait, attempt) per half second.
Value FIL_LOCK(Process& proc, const Value& seconds,
               std::source_location where = std::source_location::current());

// REC_LOCK(seconds): true when the current record is locked. The wait comes after each
// further attempt: attempt, then (attempt, wait) per half second.
Value REC_LOCK(Process& proc, const Value& seconds,
               std::source_location where = std::source_location::current());

// ADD_REC(seconds): true when a blank record was appended (it is then current and locked).
// An attempt is DBAPPEND() followed by the test of NETERR(); the order is REC_LOCK's.
Value ADD_REC(Process& proc, const Value& seconds,
              std::source_location where = std::source_location::current());

}  // namespace przelicz
