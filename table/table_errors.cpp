#include "table/table_errors.h"

namespace przelicz {

ErrorAnswer raiseCommandError(Process& proc, int genCode, int subCode, std::string_view operation,
                              bool canDefault) {
  ErrorRecord record = makeError(proc, {.genCode = genCode,
                                        .subCode = subCode,
                                        .subsystem = "DBCMD",
                                        .operation = operation,
                                        .flags = canDefault ? kCanDefault : 0});
  return raiseError(proc, record);
}

ErrorRecord missingVariableError(Process& proc, std::string_view name) {
  return makeError(proc, {.genCode = kErrNoVar,
                          .subCode = kSubVariableMissing,
                          .subsystem = "BASE",
                          .operation = name,
                          .flags = kCanRetry});
}

}  // namespace przelicz
