// The two price formulas of the recalculation run, put together from the value layer the
// way the run evaluates them, with numeric fields read and written as the table does.
#pragma once

#include <string>

#include "core/numeric_context.h"
#include "value/arithmetic.h"
#include "value/field_text.h"
#include "value/numeric_text.h"
#include "value/parse_number.h"

namespace przelicz {

// A numeric field of `length` with `decimals` > 0, holding `text`, as the table reads it: a
// floating-point number of width length - decimals - 1.
inline Value numericField(const std::string& text, int decimals) {
  ParsedNumber parsed = parseNumber(text.data(), text.size());
  return Value::floating(parsed.real, static_cast<uint16_t>(text.size() - decimals - 1),
                         static_cast<uint16_t>(decimals));
}

// The text stored into a numeric field of `length` with 2 decimals ("*" fill when too wide).
inline std::string storePrice(const Value& v, int length = 10) {
  std::string out(static_cast<size_t>(length), '?');
  numberToFieldText(v, out.data(), length, 2);
  return out;
}

// ROUND(1.1 * CENA_PZ, 2).
inline Value pass1(NumericContext& ctx, const Value& cenaPz) {
  return ROUND(ctx, multiply(ctx, Value::floating(1.1, 10, 1), cenaPz), Value::integer(2, 10));
}

// ROUND(CENAM * (VAL(PODATEK0) / 100 + 1), 2).
inline Value pass2(NumericContext& ctx, const Value& cenam, const std::string& podatek0) {
  Value factor =
      addConstant(ctx, divide(ctx, VAL(ctx, Value::text(podatek0)), Value::integer(100, 10)), 1);
  return ROUND(ctx, multiply(ctx, cenam, factor), Value::integer(2, 10));
}

// An amount in hundredths as the text of a field of `length` with 2 decimals, written with
// integer arithmetic only.
inline std::string hundredthsText(long long hundredths, int length = 10) {
  const bool negative = hundredths < 0;
  unsigned long long m = negative ? -hundredths : hundredths;
  std::string digits =
      std::to_string(m / 100) + "." + std::to_string(m / 10 % 10) + std::to_string(m % 10);
  if (negative) digits = "-" + digits;
  return std::string(static_cast<size_t>(length) - digits.size(), ' ') + digits;
}

}  // namespace przelicz
