// The error records of the table commands (SUBSYSTEM "DBCMD") and of name lookups
// (SUBSYSTEM "BASE"). The errors of a table itself go through WorkArea::reportError.
#pragma once

#include <string_view>

#include "core/error_record.h"

namespace przelicz {

class Process;
class TableContext;

// Subcodes the table layer raises.
enum TableSubCode : int {
  kSubOpenError = 1001,
  kSubAliasMissing = 1002,
  kSubVariableMissing = 1003,
  kSubNoFileName = 1005,
  kSubReadError = 1010,
  kSubAliasIllegal = 1010,
  kSubWriteError = 1011,
  kSubAliasInUse = 1011,
  kSubCorruption = 1012,
  kSubBadDriver = 1015,
  kSubDataType = 1020,
  kSubDataWidth = 1021,
  kSubLockRequired = 1022,
  kSubWriteNotAllowed = 1025,
  kSubBadArgument = 2019,
  kSubNoTable = 2001,
  kSubCreateError = 1004,
  kSubCreateArgument = 1014,
  kSubAppendLock = 1024,
};

// Raises a command error: SUBSYSTEM "DBCMD", SEVERITY 2, OSCODE 0, FILENAME empty,
// CANDEFAULT when `canDefault`, never CANRETRY. Returns the handler's answer.
ErrorAnswer raiseCommandError(Process& proc, int genCode, int subCode, std::string_view operation,
                              bool canDefault);
ErrorAnswer raiseCommandError(TableContext& context, int genCode, int subCode,
                              std::string_view operation, bool canDefault);

// The record of "Variable does not exist" (BASE 14/1003, CANRETRY) for the name `name`. The
// raiser hands the same record over again after each retry, so that TRIES counts them.
ErrorRecord missingVariableError(Process& proc, std::string_view name);

}  // namespace przelicz
