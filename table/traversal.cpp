/*
 * Prepares table passes and adapts their callers to the loop template in traversal_loop.h. The
 * code-block form checks its arguments, packs them into an EvalScope and hands over to the
 * template, as the std::function form does with its action. The template calls start once for the
 * checks and first move, then steps through the records itself.
 */
#include "table/traversal.h"

#include <span>

#include "core/process.h"
#include "table/table_errors.h"
#include "table/traversal_loop.h"

namespace przelicz {

namespace {

// Any single character but NUL counts, so "F" and "0" are true while "" and "ab" are false.
bool countsAsTrue(const Value& v) {
  if (v.isLogical()) return v.asLogical();
  if (v.isNumeric()) return v.asDouble() != 0.0;
  if (v.isText()) return v.asText().size() == 1 && v.asText()[0] != '\0';
  return false;
}

// Clamps instead of wrapping: a plain cast would turn 5000000000 into record 705032704.
uint32_t recordNumberFrom(int64_t n) {
  if (n < 0) return 0;
  return n > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(n);
}

}  // namespace

WorkArea* traversal::start(Process& proc, const EvalScope& scope, int line) {
  proc.frames.markLine(line);
  WorkArea* area = tables(proc).current();
  if (!area) {
    raiseCommandError(proc, kErrNoTable, kSubNoTable, "DBEVAL", true);
    return nullptr;
  }
  // A record number outranks the other limits; a forCondition alone still starts from the first
  // record.
  if (scope.recordNumber) {
    if (!area->moveToRecord(recordNumberFrom(*scope.recordNumber))) return nullptr;
  } else if (!scope.nextCount && !scope.whileCondition && !scope.rest) {
    if (!area->moveToFirst()) return nullptr;
  }
  // The loop lowers its counter after a visit, so a count of 0 would still visit one record.
  if (scope.nextCount && *scope.nextCount < 1) return nullptr;
  return area;
}

void DBEVAL(Process& proc, const std::function<void()>& action, const EvalScope& scope,
            std::source_location where) {
  // The lambda selects the template; passing `action` itself would call this overload again
  // without end.
  DBEVAL(
      proc, [&action] { action(); }, scope, where);
}

void DBEVAL(Process& proc, const Value& action, const Value& forCondition,
            const Value& whileCondition, const Value& nextCount, const Value& recordNumber,
            const Value& rest, std::source_location where) {
  proc.frames.markLine(where);
  if (!tables(proc).current()) {
    raiseCommandError(proc, kErrNoTable, kSubNoTable, "DBEVAL", true);
    return;
  }
  auto blockOrNil = [](const Value& v) { return v.isNil() || v.isBlock(); };
  if (!action.isBlock() || !blockOrNil(forCondition) || !blockOrNil(whileCondition) ||
      !(nextCount.isNil() || nextCount.isNumeric()) ||
      !(recordNumber.isNil() || recordNumber.isNumeric()) || !(rest.isNil() || rest.isLogical())) {
    raiseCommandError(proc, kErrArg, kSubBadArgument, "DBEVAL", false);
    return;
  }
  // The result refers to the caller's Value, which must outlive the pass.
  auto condition = [](const Value& block) -> std::function<bool()> {
    if (block.isNil()) return {};
    return [&block] { return countsAsTrue(block.call(std::span<const Value>())); };
  };
  EvalScope scope;
  scope.forCondition = condition(forCondition);
  scope.whileCondition = condition(whileCondition);
  if (nextCount.isNumeric()) scope.nextCount = nextCount.asInt64();
  if (recordNumber.isNumeric()) scope.recordNumber = recordNumber.asInt64();
  scope.rest = rest.isLogical() && rest.asLogical();
  // The statement's line goes with it: DBEVAL records it again after each block.
  DBEVAL(
      proc, [&action] { action.call(std::span<const Value>()); }, scope, where);
}

}  // namespace przelicz
