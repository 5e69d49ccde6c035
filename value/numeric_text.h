// Conversions between numbers and text: the text-to-number rule (VAL and numeric fields),
// the number-to-field-text rule (numeric fields and STR), VAL and STR themselves.
#pragma once

#include <cstddef>
#include <cstdint>

#include "value/value.h"

namespace przelicz {

class Process;

// What the text-to-number rule yields for a text of `length` bytes (any bytes at all).
struct ParsedNumber {
  bool isDouble = false;  // otherwise a 64-bit integer in `integer`
  int64_t integer = 0;
  double real = 0.0;
  int decimals = 0;
  int width = 0;
};
ParsedNumber parseNumber(const char* text, size_t length);

// Writes exactly `length` bytes for the number `v` (numeric kinds only) with `decimals`
// decimals (negative counts as 0) into `out`; returns false and writes `length` asterisks
// when the number does not fit.
bool numberToFieldText(const Value& v, char* out, int length, int decimals);

// VAL(text): the number the text begins with. Raises argument error 1098 for a non-text.
Value VAL(Process& proc, const Value& text);

// STR(number [, width [, decimals]]): a NIL `width` or `decimals` counts as not passed.
// Raises argument error 1099 for wrong kinds.
Value STR(Process& proc, const Value& number, const Value& width = Value(),
          const Value& decimals = Value());

}  // namespace przelicz
