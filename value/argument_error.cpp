#include "value/argument_error.h"

#include "runtime/error_record.h"

namespace przelicz {

Value raiseArgumentError(Process& proc, int subCode, std::string_view operation,
                         ValueArray operands) {
  ErrorRecord record = makeError(proc, {.genCode = kErrArg,
                                        .subCode = subCode,
                                        .subsystem = "BASE",
                                        .operation = operation,
                                        .flags = kCanSubstitute,
                                        .args = Value::array(std::move(operands))});
  return raiseErrorSubstitute(proc, record);
}

}  // namespace przelicz
