// The two ways of writing a number as field text. numberToFieldText (numeric_text.h) takes
// the fast one where it applies and the rule step by step everywhere else; both are exposed
// so that tests and benchmarks can hold them side by side.
#pragma once

#include "value/value.h"

namespace przelicz {

// The number-to-field-text rule carried out step by step, digit by digit in floating point.
// Same contract as numberToFieldText: exactly `length` bytes into `out`, false and asterisks
// when the number does not fit.
bool numberToFieldTextLiteral(const Value& v, char* out, int length, int decimals);

// The same text computed from the exact binary value with integer arithmetic. It applies to
// floating-point values of moderate size (integer digits plus decimals at most 15, decimals
// 0 to 9) whose decimal fraction at the last shown place is not between 0.39 and 0.51, and to
// every integer kind; there it gives byte for byte what the literal rule gives. Returns false,
// writing nothing, where it does not apply; otherwise stores in `fitted` whether the number
// fitted.
bool numberToFieldTextFast(const Value& v, char* out, int length, int decimals, bool& fitted);

}  // namespace przelicz
