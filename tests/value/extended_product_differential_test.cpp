// The product a * b without the x87 round trip against the rule's product in extended
// precision rounded to double: the same double, bit for bit, for doubles of every shape, for
// the products where rounding once and rounding twice part ways, and for the prices of both
// passes.
#include <gtest/gtest.h>

#include <bit>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <random>
#include <string>

#include "differential.h"
#include "price_rules.h"
#include "value/extended.h"
#include "value/parse_number.h"
#include "value_source.h"

namespace przelicz {
namespace {

// Compares the two products, reporting the first few that differ.
class ProductCheck {
 public:
  void operator()(double a, double b) {
    const double fast = ext::mul(a, b), stepwise = ext::mulReference(a, b);
    ++checked_;
    if (!sameBits(fast, stepwise) && ++failures_ <= 10) {
      ADD_FAILURE() << shown(a) << " * " << shown(b) << ": " << shown(fast) << ", the rule gives "
                    << shown(stepwise);
    }
  }
  long checked() const { return checked_; }

 private:
  long checked_ = 0;
  int failures_ = 0;
};

TEST(ExtendedProductDifferentialTest, DoublesOfEveryShape) {
  ProductCheck check;
  for (double a : kSpecialDoubles) {
    for (double b : kSpecialDoubles) check(a, b);
  }

  const DifferentialSeed seed(0x17d);
  ValueSource source(seed.value());
  std::mt19937_64 random(seed.value());
  for (int i = 0; i < 3000000 / kScale; ++i) {
    const double a = source.next(static_cast<int>(random() % 4));
    double b = source.next(static_cast<int>(random() % 4));
    if (i % 3 == 0) b = std::bit_cast<double>(random());  // any bits, any magnitude
    check(a, b);
    check(a, kSpecialDoubles[random() % std::size(kSpecialDoubles)]);
  }
  // Products at the edges of the double's range: overflow, the last normals, subnormals.
  for (int i = 0; i < 400000 / kScale; ++i) {
    const int edge = i % 2 ? 1024 : -1022;
    const int ea = static_cast<int>(random() % 2000) - 1000;
    const int shift = static_cast<int>(random() % 7) - 3;
    const double a = std::ldexp(1.0 + static_cast<double>(random() >> 12) * 0x1p-52, ea);
    const double b =
        std::ldexp(1.0 + static_cast<double>(random() >> 12) * 0x1p-52, edge - ea + shift - 1);
    check(random() % 2 ? a : -a, b);
  }
}

// Products A * B of two 53-bit significands whose bits below the double's last place (R,
// L = 52 or 53 of them) are chosen: with A odd, B = R * A^-1 modulo 2^L, kept when B has 53
// bits and A * B the length that makes L right. R is picked at the double's half H and at
// the 64-bit grid's midpoints near it and elsewhere, each exactly and one or two units off.
TEST(ExtendedProductDifferentialTest, ProductsAtTheMidpointsOfBothRoundings) {
  ProductCheck check;
  const DifferentialSeed seed(0x1d17);
  std::mt19937_64 random(seed.value());
  long roundingsDiffer = 0, doubleHalves = 0, extendedHalves = 0;

  auto inverse = [](uint64_t a) {  // a^-1 modulo 2^64, a odd (Newton's iteration)
    uint64_t x = a;
    for (int i = 0; i < 6; ++i) x *= 2 - a * x;
    return x;
  };
  for (int round = 0; round < 40000 / kScale; ++round) {
    const uint64_t A = (uint64_t{1} << 52) | (random() >> 12) | 1;
    const uint64_t inv = inverse(A);
    for (int L : {52, 53}) {
      const uint64_t mask = (uint64_t{1} << L) - 1, H = uint64_t{1} << (L - 1);
      const uint64_t u = uint64_t{1} << (L - 11), e = u / 2;  // the 64-bit grid and its half
      const uint64_t k = random() % 2048;
      const uint64_t bases[] = {H, H - e, H + e, H - u, H + u, k * u + e, k * u, e, mask + 1 - e};
      for (uint64_t base : bases) {
        for (int64_t off : {0, 1, -1, 2, -2}) {
          const uint64_t R = (base + static_cast<uint64_t>(off)) & mask;
          uint64_t B = (R * inv) & mask;
          if (L == 52) B |= uint64_t{1} << 52;  // the same modulo 2^52
          if (!(B >> 52)) continue;
          const unsigned __int128 product = static_cast<unsigned __int128>(A) * B;
          if (static_cast<int>(product >> 105) != L - 52) continue;  // 106 bits when L = 53
          if ((static_cast<uint64_t>(product) & mask) != R) {
            FAIL() << "the construction is wrong";
          }
          doubleHalves += R == H;
          extendedHalves += (R & (u - 1)) == e;
          const int ea = static_cast<int>(random() % 40) - 20;
          const double a = std::ldexp(static_cast<double>(A), ea - 52);
          const double b = std::ldexp(static_cast<double>(B), -ea - 52);
          for (double sa : {a, -a}) {
            // These operands have exact products near 1; rounding once is the double product.
            roundingsDiffer += !sameBits(sa * b, ext::mulReference(sa, b));
            check(sa, b);
          }
          // The same significands scaled to the ends of the range, where the product
          // overflows or turns subnormal.
          const int shift = static_cast<int>(random() % 5);
          check(std::ldexp(a, 1000), std::ldexp(b, 20 + shift));
          check(std::ldexp(a, -1000), std::ldexp(b, -20 - shift));
        }
      }
    }
  }
  // The cases that matter exist: ties of either rounding, and products where one rounding
  // and the rule's two give different doubles.
  EXPECT_GT(doubleHalves, 1000 / kScale);
  EXPECT_GT(extendedHalves, 10000 / kScale);
  EXPECT_GT(roundingsDiffer, 10000 / kScale);
  std::printf(
      "%ld products, %ld at a double's half, %ld at a 64-bit half, %ld where one "
      "rounding differs from two\n",
      check.checked(), doubleHalves, extendedHalves, roundingsDiffer);
}

// The products of the run: 1.1 x every purchase price as a field reads it, and every CENAM
// times the factor of each of the eight tax rate texts, VAL(PODATEK0) / 100 + 1.
TEST(ExtendedProductDifferentialTest, PricesOfBothPasses) {
  ProductCheck check;
  const char* rates[] = {"22", "7 ", "0 ", "3 ", "5 ", "8 ", "23", "zw"};
  double factors[8];
  for (int i = 0; i < 8; ++i) {
    factors[i] = ext::add(ext::div(parseNumber(rates[i], 2).real, 100.0), 1.0);
  }
  for (long long cents = 1; cents <= 2200000 / kScale; ++cents) {
    const std::string text = hundredthsText(cents);
    const double price = parseFieldDecimal(text.data(), text.size(), 2);
    if (cents <= 2000000) {
      check(1.1, price);
      check(1.1, -price);
    }
    for (double factor : factors) check(price, factor);
  }
}

}  // namespace
}  // namespace przelicz
