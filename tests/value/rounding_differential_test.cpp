// ROUND's short road against the rule's chain of extended-precision steps: the same double,
// bit for bit, for values of every shape and for the prices of both passes.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <limits>
#include <random>
#include <string>

#include "differential.h"
#include "value/decimal_rounding.h"
#include "value/extended.h"
#include "value_source.h"

namespace przelicz {
namespace {

TEST(RoundingDifferentialTest, FastRoadIsTheReferenceChainBitForBit) {
  const DifferentialSeed seed(0x12ad);
  ValueSource source(seed.value());
  const int count = 4000000 / kScale;
  for (int i = 0; i < count; ++i) {
    // Mostly the places the short road takes (0 to 3), some that it leaves to the chain.
    const int32_t n = static_cast<int32_t>(source() % 9) - 2;
    // Halves at the rounded place and a few ulps around them, where the nudge decides.
    const double x = source.next(n < 0 ? 0 : n + 1);
    if (x == 0.0 || !std::isfinite(x)) continue;
    const double fast = roundDecimal(x, n), stepwise = roundDecimalReference(x, n);
    if (!sameBits(fast, stepwise)) {
      FAIL() << "ROUND(" << shown(x) << ", " << n << "): short road " << shown(fast) << ", chain "
             << shown(stepwise);
    }
  }
}

// The short road's estimate of (|t| + 5) / 10 near whole numbers, where its test
// |f - 1/2| < 1/2 - e * 2^-49 passes or sends the value on (about 8 ulps of the estimate from
// each end): x walked over 400 neighbouring doubles around each half at the rounded place.
TEST(RoundingDifferentialTest, EstimatesAroundWholeNumbers) {
  const DifferentialSeed seed(0x12ae);
  std::mt19937_64 random(seed.value());
  int failures = 0;
  for (int i = 0; i < 8000 / kScale; ++i) {
    const int32_t n = static_cast<int32_t>(random() % 4);
    const double whole = static_cast<double>(random() % (random() % 2 ? 1000 : 100000000000ULL));
    double x = ext::div(whole + 0.5, ext::powerOfTen(n));
    for (int step = 0; step < 200; ++step) x = std::nextafter(x, 0.0);
    for (int step = 0; step < 400; ++step, x = std::nextafter(x, HUGE_VAL)) {
      for (double signed_x : {x, -x}) {
        if (signed_x == 0.0) continue;
        const double fast = roundDecimal(signed_x, n),
                     stepwise = roundDecimalReference(signed_x, n);
        if (!sameBits(fast, stepwise) && ++failures <= 10) {
          ADD_FAILURE() << "ROUND(" << shown(signed_x) << ", " << n << "): short road "
                        << shown(fast) << ", chain " << shown(stepwise);
        }
      }
    }
  }
}

// Reading a field's text and ROUND both divide by 10, 100 or 1000 in one double division
// where the rule divides in extended precision and rounds twice.
TEST(RoundingDifferentialTest, DivisionBySmallPowersOfTenIsTheExtendedDivision) {
  const DifferentialSeed seed(0xd1);
  ValueSource source(seed.value());
  std::mt19937_64 random(seed.value() ^ 0xd2);
  for (int i = 0; i < 4000000 / kScale; ++i) {
    // Whole numbers as the text reader accumulates them, and doubles of every shape.
    const double d = i % 2 ? static_cast<double>(random() >> (random() % 64))
                           : source.next(static_cast<int>(random() % 4));
    if (!std::isfinite(d) || (d != 0.0 && std::fabs(d) < 0x1p-1000)) continue;
    const int k = static_cast<int>(random() % 4);
    const double fast = ext::divideByPowerOfTen(d, k),
                 extended = ext::divReference(d, ext::powerOfTen(k));
    if (!sameBits(fast, extended)) FAIL() << shown(d) << " / 10^" << k;
  }
}

// ext::div takes that division for the divisors 1, 10, 100 and 1000 and declines the
// dividends outside its domain: near and below the subnormal range, infinities, NaN.
TEST(RoundingDifferentialTest, DivisionChoosesTheExtendedDivisionsDouble) {
  const DifferentialSeed seed(0xd3);
  ValueSource source(seed.value());
  std::mt19937_64 random(seed.value() ^ 0xd4);
  const double divisors[] = {1, 10, 100, 1000, 3, 0.1, 1e4, -100, 0, 0x1p-1074};
  const double edges[] = {0x1p-1000,
                          std::nextafter(0x1p-1000, 0.0),
                          0x1p-1022,
                          0x1p-1074,
                          0.0,
                          -0.0,
                          std::numeric_limits<double>::max(),
                          std::numeric_limits<double>::infinity(),
                          std::numeric_limits<double>::quiet_NaN()};
  auto check = [](double d, double divisor) {
    if (!sameBits(ext::div(d, divisor), ext::divReference(d, divisor))) {
      ADD_FAILURE() << shown(d) << " / " << shown(divisor);
      return false;
    }
    return true;
  };
  for (double d : edges) {
    for (double divisor : divisors) {
      check(d, divisor);
      check(-d, divisor);
    }
  }
  for (int i = 0; i < 1000000 / kScale; ++i) {
    const double d = i % 2 ? static_cast<double>(random() >> (random() % 64))
                           : source.next(static_cast<int>(random() % 4));
    if (!check(d, divisors[random() % std::size(divisors)])) break;
  }
}

// The products that the two passes round: 1.1 x every price up to 20 000.00, and prices
// up to 5 000.00 with the rates of the office, each at the thresholds of the short road.
TEST(RoundingDifferentialTest, PricesOfBothPassesAndTheShortRoadsBounds) {
  int failures = 0;
  auto check = [&](double x, int32_t n) {
    const double fast = roundDecimal(x, n), stepwise = roundDecimalReference(x, n);
    if (!sameBits(fast, stepwise) && ++failures <= 10) {
      ADD_FAILURE() << "ROUND(" << shown(x) << ", " << n << "): short road " << shown(fast)
                    << ", chain " << shown(stepwise);
    }
  };
  for (int64_t cents = 1; cents <= 2000000 / kScale; ++cents) {
    const double price = ext::div(static_cast<double>(cents), 100.0);
    check(ext::mul(1.1, price), 2);
    check(-ext::mul(1.1, price), 2);
  }
  const double rates[] = {0, 3, 5, 7, 8, 22, 23};
  for (int64_t cents = 1; cents <= 500000 / kScale; ++cents) {
    const double price = ext::div(static_cast<double>(cents), 100.0);
    for (double rate : rates) check(ext::mul(price, ext::add(ext::div(rate, 100.0), 1.0)), 2);
  }
  // Around the bounds |x * 10^(n+1)| = 2^-8 and 2^52 and the halves just below them.
  for (int32_t n = 0; n <= 3; ++n) {
    const double scale = ext::powerOfTen(n + 1);
    for (double bound : {0x1p-8, 0x1p52, 0x1p-8 * 3, 0x1p52 - 5}) {
      double x = bound / scale;
      for (int step = 0; step < 64; ++step) x = std::nextafter(x, 0.0);
      for (int step = 0; step < 128; ++step, x = std::nextafter(x, HUGE_VAL)) {
        check(x, n);
        check(-x, n);
      }
    }
  }
}

}  // namespace
}  // namespace przelicz
