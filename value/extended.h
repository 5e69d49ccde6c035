// The floating-point steps of the price rules.
//
// Each step takes double operands, computes in the x87 extended format (64-bit significand,
// round to nearest) and rounds the result to double. A chain of steps that the rules form
// before storing (x * p * 10 in ROUND) stays in extended precision until the end, so it is
// written out with long double at the call site rather than through these helpers.
#pragma once

#include <limits>

namespace przelicz::ext {

using Extended = long double;
static_assert(std::numeric_limits<Extended>::digits == 64,
              "the price rules need long double to be the x87 80-bit format");

// a * b, a / b, a + b, a - b: formed in extended precision, then rounded to double. Rounding
// twice is intended: it is what fixes the last bit of every stored price.
inline double mul(double a, double b) {
  return static_cast<double>(static_cast<Extended>(a) * static_cast<Extended>(b));
}
inline double div(double a, double b) {
  return static_cast<double>(static_cast<Extended>(a) / static_cast<Extended>(b));
}
inline double add(double a, double b) {
  return static_cast<double>(static_cast<Extended>(a) + static_cast<Extended>(b));
}
inline double sub(double a, double b) {
  return static_cast<double>(static_cast<Extended>(a) - static_cast<Extended>(b));
}

// d / 10^k for 0 <= k <= 3 and an integer-valued or any other finite d whose quotient is a
// normal double: the same double as div(d, 10^k), in one double-precision division. The
// rule rounds twice (to 64 bits, then to 53), which differs from rounding once only when the
// exact quotient lies within half an extended ulp of a point halfway between two doubles:
// bits 55 to 64 of its significand would all be equal. With d = M * 2^e (M < 2^53) those bits
// lie in the fraction r / 5^k after an integer part M / 5^k of at most 51 bits, and the
// binary expansion of such a fraction never repeats a bit more than 6 times in a row (2 for
// 1/5, 4 for 1/25, 6 for 1/125).
inline double divideByPowerOfTen(double d, int k) {
  static constexpr double kPowers[] = {1e0, 1e1, 1e2, 1e3};
  return d / kPowers[k];
}

// The double 1 + 2^-52, the nudge that ROUND and INT apply before truncating.
inline constexpr double kOnePlusUlp = 1.0000000000000002;

// 10^k for k >= 0 (a negative k counts as 0): exact up to 10^15, the nearest double above
// that, infinity beyond the range of double (k > 308).
double powerOfTen(long long k);

}  // namespace przelicz::ext
