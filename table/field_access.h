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

// A field of the current table, looked up by name once for a routine that reads or assigns
// it at every record of a pass: by its number when the table had it, otherwise by name (so
// that a missing field is reported as such), exactly as FIELDGET and FIELDPUT do. While the
// current table is the one it was looked up in (the same tableSerial), the field's
// description is at hand and nothing is looked up again. (get and put are templates on the
// process for the reason FIELDGET is.)
class FieldSlot {
 public:
  FieldSlot(Process& proc, std::string_view name);
  // `where` is the statement that reads or assigns the field.
  template <std::same_as<Process> P>
  [[gnu::always_inline]] Value get(
      P& proc, std::source_location where = std::source_location::current()) const {
    WorkArea* area = tables(proc).current();
    if (area && area->tableSerial() == serial_) [[likely]] {
      proc.frames.markLine(where);
      return area->readField(*field_);
    }
    return getOtherwise(proc, where);
  }
  template <std::same_as<Process> P>
  [[gnu::always_inline]] void put(
      P& proc, const Value& value,
      std::source_location where = std::source_location::current()) const {
    WorkArea* area = tables(proc).current();
    if (area && area->tableSerial() == serial_) [[likely]] {
      proc.frames.markLine(where);
      area->writeField(*field_, value);
      return;
    }
    putOtherwise(proc, value, where);
  }

 private:
  // Another table is current: by number or by name, as FIELDGET and FIELDPUT.
  Value getOtherwise(Process& proc, std::source_location where) const;
  void putOtherwise(Process& proc, const Value& value, std::source_location where) const;

  std::string_view name_;  // the routine's own text
  int number_;
  uint64_t serial_ = 0;  // 0 (no table's serial) when the table had no such field
  const FieldDescription* field_ = nullptr;
};

}  // namespace przelicz
