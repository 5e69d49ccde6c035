// Small text operations the library routines share: EMPTY and the argument checks that
// stand for the run-time errors of LEN, `=` and `+`. (`=` itself: core/text_compare.h.)
#pragma once

#include <source_location>
#include <string>
#include <string_view>

#include "core/value.h"

namespace przelicz {

class Process;

// EMPTY(value): NIL, a text of nothing but spaces, tabs, CR and LF (or of no characters), a
// numeric 0, false, an empty date and an empty array are empty.
bool EMPTY(const Value& value);

// The text of `value` for an operation `operation` with subcode `subCode`; anything else
// raises an argument error (BASE 1, substitute allowed) and the substitute's text is used,
// or "" when the substitute is not a text. The error names the routine's statement `where`.
std::string textArgument(Process& proc, const Value& value, int subCode, std::string_view operation,
                         std::source_location where = std::source_location::current());

}  // namespace przelicz
