// The put rule, ROUND and INT.
#include <cmath>
#include <cstdint>

#include "runtime/process.h"
#include "value/argument_error.h"
#include "value/arithmetic.h"
#include "value/extended.h"

namespace przelicz {

namespace {

uint16_t clampDecimals(long long d) {
  return d > UINT16_MAX ? UINT16_MAX : static_cast<uint16_t>(d);
}

}  // namespace

Value putNumber(Process& proc, double v, int width, int decimals) {
  const uint16_t w =
      (width >= 1 && width <= 99) ? static_cast<uint16_t>(width) : widthByMagnitude(v);
  const int d = decimals < 0 ? proc.settings.decimals : decimals;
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

Value ROUND(Process& proc, const Value& number, const Value& places) {
  if (!number.isNumeric() || !places.isNumeric()) {
    return raiseArgumentError(proc, 1094, "ROUND", {number, places});
  }
  const int64_t wide = places.asInt64();  // truncated toward zero, saturating
  const int32_t n = wide > INT32_MAX   ? INT32_MAX
                    : wide < INT32_MIN ? INT32_MIN
                                       : static_cast<int32_t>(wide);
  if (number.isIntegerKind() && n == 0) return number;

  const double x = number.asDouble();
  double rounded = 0.0;
  if (x != 0.0 && std::isfinite(x)) {
    const double p = ext::powerOfTen(std::llabs(static_cast<long long>(n)));
    // x * p * 10 (or x / p * 10) is one chain in extended precision, rounded once.
    double t = n >= 0 ? static_cast<double>(static_cast<ext::Extended>(x) * p * 10)
                      : static_cast<double>(static_cast<ext::Extended>(x) / p * 10);
    if (!std::isfinite(t)) {
      // More places than the double resolves: it rounds to itself (the chain would give
      // infinity or NaN).
      rounded = x;
    } else {
      t = x > 0 ? ext::add(t, 5.0) : ext::sub(t, 5.0);
      t = ext::div(t, 10.0);
      // A decimal half that the binary value fell a few ulps short of still rounds up.
      t = ext::mul(t, ext::kOnePlusUlp);
      const double i = std::trunc(t) + 0.0;  // an integer has no negative zero
      if (i != 0.0) rounded = n >= 0 ? ext::div(i, p) : ext::mul(i, p);
    }
  } else {
    rounded = x + 0.0;
  }
  return putNumber(proc, rounded, 0, n > 0 ? n : 0);
}

Value INT(Process& proc, const Value& number) {
  if (!number.isNumeric()) return raiseArgumentError(proc, 1090, "INT", {number});
  if (number.isIntegerKind()) return number;
  const double t = ext::mul(number.asDouble(), ext::kOnePlusUlp);
  return putNumber(proc, std::trunc(t) + 0.0, number.width(), 0);
}

}  // namespace przelicz
