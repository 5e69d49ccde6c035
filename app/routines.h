// The program's own routines. They keep their loose contracts: they take Values (and count
// their arguments where the routine does), because what they do depends on argument kinds.
// Each takes its caller's statement `where` last, recorded in the caller's call frame
// (call_frames.h).
#pragma once

#include <cstdint>
#include <functional>
#include <source_location>
#include <string>

#include "core/value.h"

namespace przelicz {

class Process;

// MAIN(PAR): the recalculation run. PAR is never read.
void MAIN(Process& proc, const Value& PAR,
          std::source_location where = std::source_location::current());

// What the passes did, for the closing line of the INFO switch; filled in also when the run
// ends inside a pass.
struct PassCounts {
  int passesBegun = 0;          // 0, 1 or 2
  int64_t records[2] = {0, 0};  // the records each pass went through
  // How the exclusive open keeps other programs out, in words; empty where the system's share
  // modes do it.
  std::string guard;
};

// The two recalculation passes over the table of the current work area, then its close.
// Ended by a termination signal inside a pass, it leaves the closing note that says where.
// While the cancel setting is on, the keyboard is looked at for a cancel key at the first
// record and then every 65,536 records.
void recalculatePrices(Process& proc, PassCounts* counts = nullptr,
                       std::source_location where = std::source_location::current());

// Leaves the closing note of a run ended by a termination signal: "Ended by SIGTERM" (the
// platform's signalName) and what `where` says of how far it got (built only then; no memory for
// it: no note).
void noteTermination(Process& proc, const std::function<std::string()>& where);

}  // namespace przelicz
