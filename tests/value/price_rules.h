// The price formulas of the recalculation run with numeric fields read and written as the
// table does.
#pragma once

#include <string>

#include "core/numeric_context.h"
#include "tests/support/price_formulas.h"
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

// The formulas evaluated with their literals made afresh, for tests that check single cases.
inline Value pass1(NumericContext& ctx, const Value& cenaPz) {
  return cenamFormula(ctx, PriceLiterals{}, cenaPz);
}
inline Value pass2(NumericContext& ctx, const Value& cenam, const std::string& podatek0) {
  return cena2mFormula(ctx, PriceLiterals{}, cenam, Value::text(podatek0));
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
