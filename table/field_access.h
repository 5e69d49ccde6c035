// Field reads and assignments in the current work area: by name (field_commands.h), and the
// fast forms by field number for the program's passes.
#pragma once

#include <concepts>
#include <source_location>

#include "core/value.h"
#include "table/field_commands.h"
#include "table/work_area.h"
#include "table/work_area_registry.h"

namespace przelicz {

// By field number: NIL, and no assignment, for a number that is not a field of the current
// table (no error is raised for it); otherwise as by name. Inline: the passes call these
// once or twice per field and record. Their only process type is Process; they are templates
// on it so that this header needs no more than its name, and the body is compiled where the
// caller has the whole process (core/process.h, whose inline tables(proc) it uses).
template <std::same_as<Process> P>
inline Value FIELDGET(P& proc, int field,
                      std::source_location where = std::source_location::current()) {
  proc.frames.markLine(where);
  WorkArea* area = tables(proc).current();
  return area ? area->readField(field) : Value();
}
template <std::same_as<Process> P>
inline void FIELDPUT(P& proc, int field, const Value& value,
                     std::source_location where = std::source_location::current()) {
  proc.frames.markLine(where);
  if (WorkArea* area = tables(proc).current()) area->writeField(field, value);
}

}  // namespace przelicz
