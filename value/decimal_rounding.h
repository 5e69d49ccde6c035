// The number that ROUND(x, places) produces for a finite, non-zero double, two ways.
//
// The rule is a chain of steps in the x87 extended format, each rounded to double:
//   t = x * 10^n * 10            (one chain, rounded once)
//   t = t + 5 (x > 0) or t - 5   t = t / 10
//   t = t * (1 + 2^-52)          i = the integer part of t
//   result = i / 10^n            (for negative n: x / 10^-n * 10 ... i * 10^-n)
// roundDecimalReference follows it as it reads. roundDecimal gives the same double and is
// what ROUND uses: it takes roundDecimalFast (rounding.cpp, which may decline) where that
// road is proved identical, and the reference elsewhere. The price tables spend about a
// quarter of a whole table pass in this one function.
#pragma once

#include <cstdint>

namespace przelicz {

double roundDecimalReference(double x, int32_t n);
double roundDecimal(double x, int32_t n);

}  // namespace przelicz
