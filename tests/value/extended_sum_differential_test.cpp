// The sum a + b without the x87 round trip against the rule's sum in extended precision
// rounded to double: the same double, bit for bit, for operands of every shape and for sums
// whose exact value needs all 64 bits of the extended format, or more.
#include <gtest/gtest.h>

#include <bit>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <random>

#include "differential.h"
#include "value/extended.h"
#include "value_source.h"

namespace przelicz {
namespace {

void checkSum(double a, double b, int& failures) {
  const double fast = ext::add(a, b), stepwise = ext::addReference(a, b);
  if (!sameBits(fast, stepwise) && ++failures <= 10) {
    ADD_FAILURE() << shown(a) << " + " << shown(b) << ": " << shown(fast) << ", the rule gives "
                  << shown(stepwise);
  }
}

TEST(ExtendedSumDifferentialTest, OperandsOfEveryShape) {
  int failures = 0;
  for (double a : kSpecialDoubles) {
    for (double b : kSpecialDoubles) checkSum(a, b, failures);
  }
  const DifferentialSeed seed(0x5a);
  ValueSource source(seed.value());
  std::mt19937_64 random(seed.value());
  for (int i = 0; i < 2000000 / kScale; ++i) {
    const double a = source.next(static_cast<int>(random() % 4));
    const double b =
        i % 3 == 0 ? std::bit_cast<double>(random()) : source.next(static_cast<int>(random() % 4));
    checkSum(a, b, failures);
    checkSum(a, -a * (1 + 0x1p-52 * static_cast<double>(random() % 8)), failures);
    // A zero plus anything, signalling NaNs and subnormals included.
    checkSum(i % 2 ? 0.0 : -0.0, std::bit_cast<double>(random()), failures);
  }
}

// Sums at each exponent distance from 0 to 14, of random significands and of ones made for
// trouble: a near 2^53 so that the sum carries into a 54th bit, and b's last twelve bits
// next to half of a's last place. From a distance of 11 with a carry on, the exact sum no
// longer fits 64 bits and rounding twice can part from rounding once; such sums are
// counted, and must match too.
TEST(ExtendedSumDifferentialTest, EveryExponentDistanceAroundTheLimit) {
  int failures = 0;
  long roundingsDiffer[15] = {};
  const DifferentialSeed seed(0x5b);
  std::mt19937_64 random(seed.value());
  const uint64_t patterns[] = {0x7ff, 0x800, 0x801, 0xfff, 0x001, 0x400, 0xbff, 0xc00};
  for (int i = 0; i < 1500000 / kScale; ++i) {
    const int gap = i % 15;
    const bool carry = random() % 2 == 0;
    const uint64_t A =
        carry ? (uint64_t{1} << 53) - 1 - (random() >> 24) : (uint64_t{1} << 52) | (random() >> 12);
    uint64_t B = (uint64_t{1} << 52) | (random() >> 12);
    if (random() % 2 == 0) B = (B & ~uint64_t{0xfff}) | patterns[random() % std::size(patterns)];
    const int e = static_cast<int>(random() % 200) - 100;
    const double a = std::ldexp(static_cast<double>(A), e - 52);
    const double b = std::ldexp(static_cast<double>(B), e - 52 - gap);
    for (double sign : {1.0, -1.0}) {
      const double sa = sign * a;
      for (double sb : {b, -b}) {
        roundingsDiffer[gap] += !sameBits(sa + sb, ext::addReference(sa, sb));
        checkSum(sa, sb, failures);
        checkSum(sb, sa, failures);
      }
    }
  }
  for (int gap = 0; gap <= 10; ++gap) EXPECT_EQ(roundingsDiffer[gap], 0) << gap;
  EXPECT_GT(roundingsDiffer[11], 100 / kScale);
  std::printf("sums where one rounding differs from two, at distance 11: %ld, 12: %ld\n",
              roundingsDiffer[11], roundingsDiffer[12]);
}

}  // namespace
}  // namespace przelicz
