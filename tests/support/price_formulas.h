// The two price formulas of the recalculation run, stated once for every test and bench that
// checks or measures them independently of the run's own passes:
//   CENAM  = ROUND(1.1 * CENA_PZ, 2)
//   CENA2M = ROUND(CENAM * (VAL(PODATEK0) / 100 + 1), 2)
#pragma once

#include "core/numeric_context.h"
#include "core/value.h"
#include "value/arithmetic.h"
#include "value/numeric_text.h"

namespace przelicz {

// The formulas' literals as the run writes them: 1.1 with one decimal, the integers 2 and 100
// with their widths by magnitude. Made once and passed in, so that a loop does not build them.
struct PriceLiterals {
  Value markup = Value::floating(1.1, 10, 1);
  Value places = Value::integer(2);
  Value hundred = Value::integer(100);
};

// ROUND(1.1 * CENA_PZ, 2).
inline Value cenamFormula(NumericContext& ctx, const PriceLiterals& k, const Value& cenaPz) {
  return ROUND(ctx, multiply(ctx, k.markup, cenaPz), k.places);
}

// ROUND(CENAM * (VAL(PODATEK0) / 100 + 1), 2), with PODATEK0 the field's text value.
inline Value cena2mFormula(NumericContext& ctx, const PriceLiterals& k, const Value& cenam,
                           const Value& podatek0) {
  const Value factor = addConstant(ctx, divide(ctx, VAL(ctx, podatek0), k.hundred), 1);
  return ROUND(ctx, multiply(ctx, cenam, factor), k.places);
}

}  // namespace przelicz
