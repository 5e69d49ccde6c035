#include <cstdint>
#include <string>

#include "app/routines.h"
#include "core/call_frames.h"
#include "core/process.h"
#include "screen/keyboard.h"
#include "table/commands.h"
#include "table/field_access.h"
#include "table/traversal_loop.h"
#include "table/work_area.h"
#include "table/work_area_registry.h"
#include "value/arithmetic.h"
#include "value/numeric_text.h"

namespace przelicz {

void noteTermination(Process& proc, const std::function<std::string()>& where) {
  try {
    proc.closingNote = "Ended by " + signalName(proc.terminatedBy) + where() + "\n";
  } catch (...) {
    // No memory for the note: the exit code still tells the signal.
  }
}

namespace {

// How far the passes got. When a termination signal ends the run inside a pass, the table
// holds new CENAM everywhere (pass 2) or up to here (pass 1), and CENA2M new for part of
// the records; the note says so, and that a new run puts it right: both prices are computed
// from CENA_PZ and PODATEK0 alone, never from a price an earlier run wrote.
class PassProgress {
 public:
  PassProgress(Process& proc, PassCounts* counts) : proc_(proc), counts_(counts) {}
  ~PassProgress() {
    settle();
    if (proc_.terminatedBy == 0 || pass_ == 0) return;
    noteTermination(proc_, [&] {
      return " in pass " + std::to_string(pass_) + " of 2 (" + (pass_ == 1 ? "CENAM" : "CENA2M") +
             ") after " + std::to_string(done_) +
             " records; a new run completes the work (the new prices depend only on CENA_PZ and "
             "PODATEK0)";
    });
  }
  PassProgress(const PassProgress&) = delete;
  PassProgress& operator=(const PassProgress&) = delete;

  void begin(int pass) {
    settle();
    pass_ = pass;
    done_ = 0;
  }
  void recordDone() { ++done_; }
  void end() {
    settle();
    pass_ = 0;
  }

 private:
  // Hands the count of the pass under way to the caller's counts.
  void settle() {
    if (!counts_ || pass_ == 0) return;
    counts_->passesBegun = pass_;
    counts_->records[pass_ - 1] = done_;
  }

  Process& proc_;
  PassCounts* counts_;
  int pass_ = 0;
  int64_t done_ = 0;
};

}  // namespace

void recalculatePrices(Process& proc, PassCounts* counts, std::source_location where) {
  RoutineFrame frame(proc, "PRZELICZ", where);
  const FieldSlot cenaPz(proc, "CENA_PZ"), cenam(proc, "CENAM"), podatek0(proc, "PODATEK0"),
      cena2m(proc, "CENA2M");
  // The literals of the two formulas: 1.1 with one decimal, and the integers 2 and 100.
  const Value onePointOne = Value::floating(1.1, 10, 1);
  const Value two = Value::integer(2), hundred = Value::integer(100);
  // Every record the deleted filter lets through, from the first; no condition (a
  // condition that is always true selects the same records).
  const EvalScope everyRecord{};

  if (counts) {
    if (const WorkArea* area = tables(proc).current())
      counts->guard = std::string(area->exclusiveGuard());
  }
  PassProgress progress(proc, counts);
  CancelPoll cancelPoll(proc);

  // Pass 1: CENAM = ROUND(1.1 * CENA_PZ, 2).
  progress.begin(1);
  DBEVAL(
      proc,
      [&] {
        cancelPoll.step();
        Value product = multiply(proc, onePointOne, cenaPz.get(proc));
        cenam.put(proc, ROUND(proc, product, two));
        progress.recordDone();
      },
      everyRecord);

  progress.begin(2);
  // Pass 2: CENA2M = ROUND(CENAM * (VAL(PODATEK0) / 100 + 1), 2), from CENAM as stored.
  DBEVAL(
      proc,
      [&] {
        cancelPoll.step();
        Value rate = VAL(proc, podatek0.get(proc));
        Value factor = addConstant(proc, divide(proc, rate, hundred), 1);
        cena2m.put(proc, ROUND(proc, multiply(proc, cenam.get(proc), factor), two));
        progress.recordDone();
      },
      everyRecord);
  progress.end();

  DBCLOSEAREA(proc);
}

}  // namespace przelicz
