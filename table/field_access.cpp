#include "table/field_access.h"

#include <optional>

#include "core/process.h"
#include "table/table_errors.h"
#include "table/work_area.h"
#include "table/work_area_registry.h"

namespace przelicz {

int FIELDPOS(Process& proc, std::string_view name) {
  WorkArea* area = tables(proc).current();
  return area ? area->table().fieldIndex(name) : 0;
}

Value FIELDGET(Process& proc, std::string_view name, std::source_location where) {
  proc.frames.markLine(where);
  std::optional<ErrorRecord> error;
  for (;;) {
    if (int i = FIELDPOS(proc, name)) return tables(proc).current()->readField(i);
    // The program keeps no run-time variables of its own; a name that is not a field does
    // not exist.
    if (!error) error = missingVariableError(proc, name);
    if (raiseError(proc, *error) != ErrorAnswer::Retry) return Value();
  }
}

void FIELDPUT(Process& proc, std::string_view name, const Value& value,
              std::source_location where) {
  proc.frames.markLine(where);
  std::optional<ErrorRecord> error;
  for (;;) {
    int i = FIELDPOS(proc, name);
    if (i && tables(proc).current()->writeField(i, value)) return;
    // Built at the first failure only and raised again on later rounds. A writeField that returns
    // false ends here too, just as an unknown name does.
    if (!error) error = missingVariableError(proc, name);
    if (raiseError(proc, *error) != ErrorAnswer::Retry) return;
  }
}

FieldSlot::FieldSlot(Process& proc, std::string_view name)
    : name_(name), number_(FIELDPOS(proc, name)) {
  if (const WorkArea* area = tables(proc).current(); area && number_ > 0) {
    serial_ = area->tableSerial();
    field_ = &area->table().fields[number_ - 1];
  }
}

Value FieldSlot::getOtherwise(Process& proc, std::source_location where) const {
  return number_ > 0 ? FIELDGET(proc, number_, where) : FIELDGET(proc, name_, where);
}

void FieldSlot::putOtherwise(Process& proc, const Value& value, std::source_location where) const {
  if (number_ > 0) {
    FIELDPUT(proc, number_, value, where);
  } else {
    FIELDPUT(proc, name_, value, where);
  }
}

}  // namespace przelicz
