// The number that ROUND(x, places) produces for a finite, non-zero double, two ways.
//
// The rule is a chain of steps in the x87 extended format, each rounded to double:
//   t = x * 10^n * 10            (one chain, rounded once)
//   t = t + 5 (x > 0) or t - 5   t = t / 10
//   t = t * (1 + 2^-52)          i = the integer part of t
//   result = i / 10^n            (for negative n: x / 10^-n * 10 ... i * 10^-n)
// roundDecimalReference follows it as it reads. roundDecimal gives the same double and is
// what ROUND uses: it takes roundDecimalFast (below, which may decline) where that road is
// proved identical, and the reference elsewhere. The price tables spend about a quarter of
// a whole table pass in this one function.
#pragma once

#include <cmath>
#include <cstdint>

#include "value/extended.h"
#include "value/powers_of_ten.h"

namespace przelicz {

double roundDecimalReference(double x, int32_t n);
double roundDecimal(double x, int32_t n);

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
// roundDecimalFast declines everything else (zero, infinity and NaN included), which then
// goes the rule's way out of line. It calls nothing, so that ROUND of a price, inline in the
// table pass (ROUNDFast, arithmetic.h), needs no call.
[[gnu::always_inline]] inline bool roundDecimalFast(double x, int32_t n, double& rounded) {
  if (n < 0 || n > 3) return false;
  const double t = x * kPowersOfTen[static_cast<unsigned>(n) + 1];
  const double a = std::fabs(t);
  if (!(a >= 0x1p-8 && a < 0x1p52)) return false;

  // (t +- 5) / 10 is symmetric in the sign, so its magnitude is that of (|t| + 5) / 10.
  const double s = a + 5.0;
  // That quotient rounded, q (the rule's t / 10, as ext::divideByPowerOfTen says), and the
  // estimate e = s * 0.1 rounded differ by at most 1.6 * e * 2^-52 (0.1, the product and q
  // are each rounded by at most 2^-53 relative), and the nudge moves q up by at most
  // 1.6 * q * 2^-52. So when the fraction f = e - trunc(e) lies farther than 1.6 * e * 2^-52
  // from 0 and than 3.3 * e * 2^-52 from 1, q and q nudged both have e's integer part, which
  // is then the rule's. The test asks |f - 1/2| < 1/2 - e * 2^-49 in doubles: e is at least
  // 1/2 and below 2^52, so f and f - 1/2 are exact (multiples of 2^-53) and so is e * 2^-49,
  // and the one rounded step, the subtraction from 1/2, errs by at most 2^-55 <= e * 2^-54;
  // a pass puts f more than 7.75 * e * 2^-52 from both ends. The division, whose latency a
  // price pass would wait for, is needed only near whole numbers.
  const double estimate = s * 0.1;
  double whole = static_cast<double>(static_cast<int64_t>(estimate));
  const double fraction = estimate - whole;
  if (!(std::fabs(fraction - 0.5) < 0.5 - estimate * 0x1p-49)) [[unlikely]] {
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
  // The rule gives +0 for a zero result: 0 - q negates every other q and keeps a zero q +0.
  const double q = ext::divideByPowerOfTen(whole, n);
  rounded = t > 0 ? q : 0.0 - q;
  return true;
}

}  // namespace przelicz
