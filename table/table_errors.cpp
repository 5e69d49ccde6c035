/*
 * Builds the error records for table commands and for failed name lookups. Both command forms end
 * in the one taking a TableContext, which makes the record and raises it at once; the lookup
 * function only returns its record and leaves the raising to the caller.
 */
#include "table/table_errors.h"

#include "table/table_context.h"
#include "table/work_area_registry.h"

namespace przelicz {

ErrorAnswer raiseCommandError(Process& proc, int genCode, int subCode, std::string_view operation,
                              bool canDefault) {
  return raiseCommandError(tableContext(proc), genCode, subCode, operation, canDefault);
}

ErrorAnswer raiseCommandError(TableContext& context, int genCode, int subCode,
                              std::string_view operation, bool canDefault) {
  // The record is local, so a repeated call starts from a fresh one and carries nothing over.
  ErrorRecord record = context.makeError({.genCode = genCode,
                                          .subCode = subCode,
                                          .subsystem = "DBCMD",
                                          .operation = operation,
                                          .flags = canDefault ? kCanDefault : 0});
  return context.raiseError(record);
}

ErrorRecord missingVariableError(Process& proc, std::string_view name) {
  return makeError(proc, {.genCode = kErrNoVar,
                          .subCode = kSubVariableMissing,
                          .subsystem = "BASE",
                          .operation = name,
                          .flags = kCanRetry});
}

}  // namespace przelicz
