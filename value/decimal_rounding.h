// The number that ROUND(x, places) produces for a finite, non-zero double, two ways.
//
// The rule is a chain of steps in the x87 extended format, each rounded to double:
//   t = x * 10^n * 10            (one chain, rounded once)
//   t = t + 5 (x > 0) or t - 5   t = t / 10
//   t = t * (1 + 2^-52)          i = the integer part of t
//   result = i / 10^n            (for negative n: x / 10^-n * 10 ... i * 10^-n)
// roundDecimalStepwise follows it literally. roundDecimal gives the same double and is what
// ROUND uses; the price tables take about a quarter of the time of a whole table pass in this
// one function, so it takes a shorter road where it can prove that road identical.
#pragma once

#include <cstdint>

namespace przelicz {

double roundDecimalStepwise(double x, int32_t n);
double roundDecimal(double x, int32_t n);

}  // namespace przelicz
