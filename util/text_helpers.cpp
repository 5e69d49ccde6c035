#include "util/text_helpers.h"

#include "core/error_record.h"

namespace przelicz {

bool EMPTY(const Value& value) {
  if (value.isNil()) return true;
  if (value.isText()) {
    // Zero-length text and text of only spaces, tabs, CR and LF both count as empty.
    return value.asText().find_first_not_of(" \t\r\n") == std::string::npos;
  }
  if (value.isNumeric()) return value.asDouble() == 0;
  if (value.isLogical()) return !value.asLogical();
  if (value.isDate()) return value.asDate() == 0;
  if (value.isArray()) return value.asArray().empty();
  return false;
}

std::string textArgument(Process& proc, const Value& value, int subCode, std::string_view operation,
                         std::source_location where) {
  if (value.isText()) return value.asText();
  ErrorRecord e = routineError(proc,
                               {.genCode = kErrArg,
                                .subCode = subCode,
                                .operation = operation,
                                .args = Value::array({value})},
                               where);
  Value substitute = raiseErrorSubstitute(proc, e);
  // A substitute that is not text becomes an empty string, so callers can go on without checking
  // the type.
  return substitute.isText() ? substitute.asText() : std::string();
}

}  // namespace przelicz
