// The texts the default error handling builds from an error record.
#pragma once

#include <string>

#include "core/error_record.h"

namespace przelicz {

// "Error BASE/1098  Argument error: VAL" and the like: "Error" or "Warning" by severity,
// the subsystem and subcode, two spaces and the description, then ": " and the file name
// or, when there is none, the operation.
std::string ERRORMESSAGE(const ErrorRecord& e);

// The argument list of the report and the log: for each element of ARGS
// " [ n] = Type: X" and, unless it is NIL, " Val: " and its value as text.
std::string errorArgumentList(Process& proc, const Value& args);

// A value as the argument list shows it: texts unchanged, numbers as STR gives them,
// logicals ".T."/".F.", dates as YYYYMMDD, arrays "{ Array of n Items }", code blocks
// "{|| Block }", objects "{ ERROR Object }".
std::string valueAsReportText(Process& proc, const Value& v);

}  // namespace przelicz
