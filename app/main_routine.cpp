#include <cstdio>
#include <string>

#include "app/routines.h"
#include "base/routines.h"
#include "core/call_frames.h"
#include "core/process.h"
#include "platform/clock.h"
#include "screen/screen.h"

namespace przelicz {

namespace {

// With the INFO switch the run ends with one line of what it did, so that a log tells a
// recalculation from a table in use, an absent one and a run that ended early. It goes with
// the closing note, after the console is released.
class RunSummary {
 public:
  enum class Outcome { Starting, Absent, Refused, Passes, Recalculated };

  explicit RunSummary(Process& proc) : proc_(proc), startMs_(proc.platform.clock.tickMs()) {}
  ~RunSummary() {
    if (!proc_.switches.info) return;
    try {
      proc_.closingNote += line() + "\n";
    } catch (...) {
      // No memory for the line: the exit code still tells the outcome.
    }
  }
  RunSummary(const RunSummary&) = delete;
  RunSummary& operator=(const RunSummary&) = delete;

  Outcome outcome = Outcome::Starting;
  PassCounts counts;

 private:
  std::string line() const {
    std::string text = "as.dbf: ";
    switch (outcome) {
      case Outcome::Absent:
        text += "absent, nothing done";
        break;
      case Outcome::Refused:
        text += "in use by another program, not changed";
        break;
      case Outcome::Starting:
        text += endedBy() + " before the recalculation, not changed";
        break;
      case Outcome::Passes:
        text += endedBy() + (counts.passesBegun > 0
                                 ? " in pass " + std::to_string(counts.passesBegun) + ", "
                                 : std::string(" before the first pass, "));
        text += passes();
        break;
      case Outcome::Recalculated:
        text += passes();
        break;
    }
    char seconds[32];
    std::snprintf(seconds, sizeof seconds, ", %.2f s",
                  static_cast<double>(proc_.platform.clock.tickMs() - startMs_) / 1000.0);
    return text + seconds;
  }
  // "5 records recalculated (pass 1 10, pass 2 5), guard: lease"
  std::string passes() const {
    std::string text = std::to_string(counts.passesBegun == 2 ? counts.records[1] : 0) +
                       " records recalculated (pass 1 " + std::to_string(counts.records[0]);
    if (counts.passesBegun == 2) text += ", pass 2 " + std::to_string(counts.records[1]);
    return text + "), guard: " + guardName();
  }
  // The guard's name without the explanation that the opening line of //INFO gives it
  // ("lease (a program that opens the file all the same breaks it: ...)" is "lease").
  std::string guardName() const {
    if (counts.guard.empty()) return "share modes";
    return counts.guard.substr(0, counts.guard.find(" ("));
  }
  std::string endedBy() const {
    if (proc_.terminatedBy != 0) return "ended by " + signalName(proc_.terminatedBy);
    if (proc_.exitCode != 0)
      return "ended by an error (exit code " + std::to_string(proc_.exitCode) + ")";
    return "cancelled";
  }

  Process& proc_;
  uint64_t startMs_;
};

}  // namespace

void MAIN(Process& proc, const Value& /*PAR: accepted and never read*/,
          std::source_location where) {
  RoutineFrame frame(proc, "MAIN", where);
  RunSummary summary(proc);
  // A termination signal outside the passes comes while nothing has been changed.
  struct TerminationNote {
    Process& proc;
    ~TerminationNote() {
      if (proc.terminatedBy == 0 || !proc.closingNote.empty()) return;
      noteTermination(proc, [] { return " before the recalculation; the table was not changed"; });
    }
  } note{proc};
  const Value on = Value::logical(true), off = Value::logical(false);
  SET(proc, kSetExclusive, off);
  SET(proc, kSetCentury, on);
  SET(proc, kSetSoftSeek, on);
  SET(proc, kSetDeleted, on);  // the passes skip records marked deleted
  SET(proc, kSetScoreboard, off);
  SET(proc, kSetDateFormat,
      Value::text(SET(proc, kSetCentury).asLogical() ? "dd.mm.yyyy" : "dd.mm.yy"));
  SET(proc, kSetBell, off);
  SET(proc, kSetWrap, on);
  SET(proc, kSetConfirm, on);
  SET(proc, kSetCancel, off);
  SET(proc, kSetInsert, on);
  SET(proc, kSetCursor, Value::integer(0));

  // Clear the screen in the current colours and put the position at the top left.
  SCROLL(proc);
  SETPOS(proc, Value::integer(0), Value::integer(0));

  if (!FILE_X(proc, Value::text("AS.DBF")).asLogical()) {
    summary.outcome = RunSummary::Outcome::Absent;
    const Value message[] = {Value::text("NIE brak as.dbf"), Value::integer(5)};
    _OKNO_(proc, message);
    return;
  }
  if (!NET_USE(proc, Value::text("as"), Value::text("as"), Value::logical(true), Value::integer(1))
           .asLogical()) {
    summary.outcome = RunSummary::Outcome::Refused;
    const Value message[] = {Value::text("NIE ktos pracuje"), Value::integer(5)};
    _OKNO_(proc, message);
    return;
  }
  summary.outcome = RunSummary::Outcome::Passes;
  recalculatePrices(proc, &summary.counts);
  summary.outcome = RunSummary::Outcome::Recalculated;
}

}  // namespace przelicz
