// The put rule, ROUND and INT.
#include <cmath>
#include <cstdint>

#include "core/numeric_context.h"
#include "value/argument_error.h"
#include "value/arithmetic.h"
#include "value/decimal_rounding.h"
#include "value/extended.h"
#include "value/powers_of_ten.h"

namespace przelicz {

namespace {

uint16_t clampDecimals(long long d) {
  return d > UINT16_MAX ? UINT16_MAX : static_cast<uint16_t>(d);
}

}  // namespace

// The put rule. Its whole-number branch is not the numeric result rule of the arithmetic
// (wholeNumberResult in arithmetic.cpp), and the two must stay apart: the put rule takes the
// width by magnitude of v before truncating it, so a v from -1000000000 (exclusive) to
// -999999999 (inclusive), which becomes the integer -999999999, keeps width 20 here, where
// the result rule measures the integer and gives 10; and beyond 64 bits the put rule keeps
// 0 decimals, where the result rule takes the decimals setting.
Value putNumber(NumericContext& ctx, double v, int width, int decimals) {
  const uint16_t w =
      (width >= 1 && width <= 99) ? static_cast<uint16_t>(width) : widthByMagnitude(v);
  const int d = decimals < 0 ? ctx.decimalsSetting() : decimals;
  if (d > 0) return Value::floating(v, w, clampDecimals(d));
  const double whole = std::trunc(v);
  if (whole >= -2147483648.0 && whole <= 2147483647.0) {
    return Value::integer(static_cast<int32_t>(whole), w);
  }
  if (whole >= -9223372036854775808.0 && whole < 9223372036854775808.0) {
    return Value::longInteger(static_cast<int64_t>(whole), w);
  }
  return Value::floating(v, w, 0);  // beyond 64 bits, infinite or NaN
}

double roundDecimalReference(double x, int32_t n) {
  const double p = ext::powerOfTen(std::llabs(static_cast<long long>(n)));
  // x * p * 10 (or x / p * 10) is one chain in extended precision, rounded once.
  double t = n >= 0 ? static_cast<double>(static_cast<ext::Extended>(x) * p * 10)
                    : static_cast<double>(static_cast<ext::Extended>(x) / p * 10);
  // More places than the double resolves: it rounds to itself (the chain would give
  // infinity or NaN).
  if (!std::isfinite(t)) return x;
  t = x > 0 ? ext::add(t, 5.0) : ext::sub(t, 5.0);
  t = ext::div(t, 10.0);
  // A decimal half that the binary value fell a few ulps short of still rounds up.
  t = ext::mul(t, ext::kOnePlusUlp);
  const double i = std::trunc(t) + 0.0;  // an integer has no negative zero
  if (i == 0.0) return 0.0;
  return n >= 0 ? ext::div(i, p) : ext::mul(i, p);
}

double roundDecimal(double x, int32_t n) {
  double rounded;
  if (roundDecimalFast(x, n, rounded)) return rounded;
  return x != 0.0 && std::isfinite(x) ? roundDecimalReference(x, n) : x + 0.0;
}

// The rule for every kind of number and places; ROUNDFast (arithmetic.h) takes a
// floating-point number to 1 to 3 places before this is called.
Value inner::ROUNDReference(NumericContext& ctx, const Value& number, const Value& places) {
  if (!number.isNumeric() || !places.isNumeric()) [[unlikely]] {
    return raiseArgumentError(ctx, 1094, "ROUND", number, places);
  }
  const int64_t wide = places.asInt64();  // truncated toward zero, saturating
  const int32_t n = wide > INT32_MAX   ? INT32_MAX
                    : wide < INT32_MIN ? INT32_MIN
                                       : static_cast<int32_t>(wide);
  if (number.isIntegerKind() && n == 0) return number;

  const double rounded = roundDecimal(number.asDouble(), n);
  // The put rule with the width by magnitude and n decimals, written out for n > 0: the
  // decimals setting is never consulted.
  if (n > 0) return Value::floating(rounded, clampDecimals(n));
  return putNumber(ctx, rounded, 0, 0);
}

Value inner::INT(NumericContext& ctx, const Value& number) {
  if (!number.isNumeric()) return raiseArgumentError(ctx, 1090, "INT", {number});
  if (number.isIntegerKind()) return number;
  const double t = ext::mul(number.asDouble(), ext::kOnePlusUlp);
  return putNumber(ctx, std::trunc(t) + 0.0, number.width(), 0);
}

}  // namespace przelicz
