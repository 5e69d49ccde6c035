#include "app/routines.h"
#include "runtime/core/call_frames.h"
#include "runtime/core/process.h"
#include "table/commands.h"
#include "table/field_access.h"
#include "table/traversal.h"
#include "value/arithmetic.h"
#include "value/numeric_text.h"

namespace przelicz {

namespace {

// A field of the current table by its number when the table has it; otherwise by name, so
// that a missing field is reported as such.
struct FieldRef {
  std::string_view name;
  int index;

  FieldRef(Process& proc, std::string_view n) : name(n), index(FIELDPOS(proc, n)) {}
  // `where` is the statement of the pass that reads or assigns the field.
  Value get(Process& proc, std::source_location where = std::source_location::current()) const {
    return index > 0 ? FIELDGET(proc, index, where) : FIELDGET(proc, name, where);
  }
  void put(Process& proc, const Value& v,
           std::source_location where = std::source_location::current()) const {
    if (index > 0) {
      FIELDPUT(proc, index, v, where);
    } else {
      FIELDPUT(proc, name, v, where);
    }
  }
};

}  // namespace

void recalculatePrices(Process& proc, std::source_location where) {
  RoutineFrame frame(proc, "PRZELICZ", where);
  const FieldRef cenaPz(proc, "CENA_PZ"), cenam(proc, "CENAM"), podatek0(proc, "PODATEK0"),
      cena2m(proc, "CENA2M");
  // The literals of the two formulas: 1.1 with one decimal, and the integers 2 and 100.
  const Value onePointOne = Value::floating(1.1, 10, 1);
  const Value two = Value::integer(2), hundred = Value::integer(100);
  // Every record the deleted filter lets through, from the first; the condition is
  // always true.
  const EvalScope everyRecord{.forCondition = [] { return true; }};

  // Pass 1: CENAM = ROUND(1.1 * CENA_PZ, 2).
  DBEVAL(
      proc,
      [&] {
        Value product = multiply(proc, onePointOne, cenaPz.get(proc));
        cenam.put(proc, ROUND(proc, product, two));
      },
      everyRecord);

  // Pass 2: CENA2M = ROUND(CENAM * (VAL(PODATEK0) / 100 + 1), 2), from CENAM as stored.
  DBEVAL(
      proc,
      [&] {
        Value rate = VAL(proc, podatek0.get(proc));
        Value factor = addConstant(proc, divide(proc, rate, hundred), 1);
        cena2m.put(proc, ROUND(proc, multiply(proc, cenam.get(proc), factor), two));
      },
      everyRecord);

  DBCLOSEAREA(proc);
}

}  // namespace przelicz
