// Conversions between numbers and text: the text-to-number rule (VAL and numeric fields),
// the number-to-field-text rule (numeric fields and STR), VAL and STR themselves.
#pragma once

#include <cstddef>
#include <cstdint>

#include "value/value.h"

namespace przelicz {

class NumericContext;

// What the text-to-number rule yields for a text of `length` bytes (any bytes at all).
struct ParsedNumber {
  bool isDouble = false;  // otherwise a 64-bit integer in `integer`
  int64_t integer = 0;
  double real = 0.0;  // the value as a double, for both kinds
  int decimals = 0;   // digits after the point plus those announced after the number's end
  int width = 0;
};
// Reads the number a text begins with (leading white space and one sign allowed); a text
// without one reads as the integer 0. One pass, no allocation (except for texts of hundreds
// of digits). Never fails and reads nothing outside text[0, length).
ParsedNumber parseNumber(const char* text, size_t length);

// Writes exactly `length` bytes for the number `v` (numeric kinds only) with `decimals`
// decimals (negative counts as 0) into `out`; returns false and writes `length` asterisks
// when the number does not fit (also for a value that is not a number, or a length below 1,
// which writes nothing).
bool numberToFieldText(const Value& v, char* out, int length, int decimals);

// VAL(text): the number the text begins with. An integer takes the text's length as its
// width (10 for the empty text); a double is put with the rule's width and decimals. Raises
// argument error 1098 "VAL" for a non-text; the handler's substitute is then the result.
Value VAL(NumericContext& ctx, const Value& text);

// STR(number [, width [, decimals]]): a NIL `width` or `decimals` counts as not passed. The
// number's field text at its display width (at most 90) and decimals, or at the width and
// decimals asked for; asterisks when it does not fit. Width and decimals arguments are
// limited to 65535. Raises argument error 1099 "STR" for wrong kinds (substitute returned).
Value STR(NumericContext& ctx, const Value& number, const Value& width = Value(),
          const Value& decimals = Value());

}  // namespace przelicz
