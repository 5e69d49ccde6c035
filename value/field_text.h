// The number-to-field-text rule (numeric fields and STR): numberToFieldTextFast (may
// decline), numberToFieldTextReference (the rule step by step) and numberToFieldText, the one
// place that chooses between them. Both ways are exposed so that tests and benchmarks can
// hold them side by side.
#pragma once

#include <cstdint>

#include "core/value.h"

namespace przelicz {

// Writes exactly `length` bytes for the number `v` with `decimals` decimals (negative counts
// as 0) into `out`; returns false and writes `length` asterisks when the number does not
// fit. A value that is not a number, or a length below 1, writes nothing and returns false.
// The one place that chooses: numberToFieldTextFast where it applies, the reference where
// it declines. Every numeric field written in a table pass comes through here
// (encodeFieldBytes).
bool numberToFieldText(const Value& v, char* out, int length, int decimals);

// The number-to-field-text rule carried out step by step, digit by digit in floating point.
// Same contract as numberToFieldText: exactly `length` bytes into `out`, false and asterisks
// when the number does not fit.
bool numberToFieldTextReference(const Value& v, char* out, int length, int decimals);

// What the fast way did: wrote the text that fits, wrote asterisks because the number does
// not fit, or declined, writing nothing.
enum class FastFieldText : uint8_t { Fitted, Overflowed, Declined };

// The same text computed from the exact binary value with integer arithmetic. It applies to
// floating-point values of moderate size (integer digits plus decimals at most 15, decimals
// 0 to 9) whose decimal fraction at the last shown place is not between 0.39 and 0.51, and to
// every integer kind; there it gives byte for byte what numberToFieldTextReference gives.
// Declines, writing nothing, where it does not apply (also for a value that is not a number).
FastFieldText numberToFieldTextFast(const Value& v, char* out, int length, int decimals);

}  // namespace przelicz
