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

namespace {

// For 0 <= n <= 3 and 2^-8 <= |x * 10^(n+1)| < 2^52 every step but the nudge can be done in
// double precision with the same result, and the nudge can mostly be skipped:
// - x * 10^n * 10 is exact in the extended format (53 bits times 5^(n+1) < 2^10 fits in 64),
//   so the rule rounds once, as the double product x * 10^(n+1) does.
// - t +- 5 is exact in the extended format in that range (at most 56 - e bits for
//   t >= 2^e, e >= -8), so again one rounding, as in double.
// - t / 10 and i / 10^n are rounded twice by the rule (to 64 bits, then to 53), which gives
//   the same double as one rounding for these divisors (ext::divideByPowerOfTen says why).
// - The nudge moves t up by at most two ulps, so it changes the integer part only when t
//   is that close below the next integer: then it is done as the rule does it.
// roundDecimalFast declines everything else (zero, infinity and NaN included), which then goes the
// rule's way out of line. It calls nothing, so that ROUND of a price needs no stack frame.
[[gnu::always_inline]] inline bool roundDecimalFast(double x, int32_t n, double& rounded) {
  if (n < 0 || n > 3) return false;
  const double t = x * kPowersOfTen[n + 1];
  const double a = std::fabs(t);
  if (!(a >= 0x1p-8 && a < 0x1p52)) return false;

  // (t +- 5) / 10 is symmetric in the sign, so its magnitude is that of (|t| + 5) / 10.
  const double s = a + 5.0;
  // That quotient rounded, q, lies within 1.5 * m * 2^-52 of m = s * 0.1 rounded (0.1 and the
  // product are each rounded by at most 2^-53 relative, q by half an ulp). When m is more
  // than m * 2^-50 above its integer part and more than m * 2^-49 below the next integer, q
  // has the same integer part and lies too far below the next integer for the nudge, so
  // the product's integer part is the rule's; the division, whose latency a price pass
  // would wait for, is needed only near whole numbers.
  const double estimate = s * 0.1;
  double whole = static_cast<double>(static_cast<int64_t>(estimate));
  const double fraction = estimate - whole;  // exact below 2^52
  if (!(fraction > estimate * 0x1p-50 && 1.0 - fraction > estimate * 0x1p-49)) [[unlikely]] {
    const double magnitude = ext::divideByPowerOfTen(s, 1);
    whole = 0.0;
    if (magnitude >= 0.5) {
      // Below 2^52 the integer part, the next integer and their distance from t are exact.
      whole = static_cast<double>(static_cast<int64_t>(magnitude));
      if ((whole + 1.0) - magnitude <= magnitude * 0x1p-50) {
        whole = std::trunc(ext::mul(magnitude, ext::kOnePlusUlp));
      }
    }
  }
  if (whole == 0.0) {
    rounded = 0.0;
    return true;
  }
  const double q = ext::divideByPowerOfTen(whole, n);
  rounded = t > 0 ? q : -q;
  return true;
}

Value roundOtherwise(NumericContext& ctx, const Value& number, const Value& places);

}  // namespace

double roundDecimal(double x, int32_t n) {
  double rounded;
  if (roundDecimalFast(x, n, rounded)) return rounded;
  return x != 0.0 && std::isfinite(x) ? roundDecimalReference(x, n) : x + 0.0;
}

// A floating-point number to 1 to 3 places (every price) takes the short road here; every
// other call goes on out of line.
Value inner::ROUND(NumericContext& ctx, const Value& number, const Value& places) {
  if (number.kind() == Kind::Double && places.kind() == Kind::Integer) [[likely]] {
    const int64_t n = places.asInt64();
    double rounded;
    if (n >= 1 && n <= 3 && roundDecimalFast(number.asDouble(), static_cast<int32_t>(n), rounded)) {
      // The put rule with the width by magnitude and n decimals.
      return Value::floating(rounded, static_cast<uint16_t>(n));
    }
  }
  return roundOtherwise(ctx, number, places);
}

namespace {

[[gnu::noinline]] Value roundOtherwise(NumericContext& ctx, const Value& number,
                                       const Value& places) {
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

}  // namespace

Value inner::INT(NumericContext& ctx, const Value& number) {
  if (!number.isNumeric()) return raiseArgumentError(ctx, 1090, "INT", {number});
  if (number.isIntegerKind()) return number;
  const double t = ext::mul(number.asDouble(), ext::kOnePlusUlp);
  return putNumber(ctx, std::trunc(t) + 0.0, number.width(), 0);
}

}  // namespace przelicz
