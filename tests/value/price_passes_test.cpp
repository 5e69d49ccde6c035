// The two price formulas end to end: field text in, arithmetic, ROUND, field text out.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>

#include "tests/value/price_rules.h"
#include "tests/value/value_test_fixture.h"

namespace przelicz {
namespace {

using PricePassesTest = ValueLayerTest;

// The exact decimal expansion of a double begins with `digits`.
void expectDigits(double v, const std::string& digits) {
  char exact[80];
  std::snprintf(exact, sizeof exact, "%.40f", v);
  EXPECT_EQ(std::string(exact).substr(0, digits.size()), digits);
}

TEST_F(PricePassesTest, Pass1WorkedCases) {
  struct Case {
    const char* cenaPz;
    const char* product;
    const char* stored;
  } cases[] = {
      {"     12.35", "13.585000000000000852", "     13.59"},
      {"      0.95", "1.0449999999999999289", "      1.05"},
      {"     29.15", "32.064999999999997726", "     32.07"},  // rounds up only by the nudge
      {"      1.15", "1.2649999999999999023", "      1.27"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("case " + std::to_string(&c - cases));  // its place in the table
    Value cenaPz = numericField(c.cenaPz, 2);
    Value product = multiply(ctx, Value::floating(1.1, 10, 1), cenaPz);
    EXPECT_EQ(product.decimals(), 3);
    expectDigits(product.asDouble(), c.product);
    Value rounded = pass1(ctx, cenaPz);
    EXPECT_EQ(rounded.kind(), Kind::Double);
    EXPECT_EQ(rounded.decimals(), 2);
    EXPECT_EQ(storePrice(rounded), c.stored) << c.cenaPz;
  }
}

TEST_F(PricePassesTest, Pass2WorkedCases) {
  struct Case {
    const char* cenam;
    const char* podatek0;
    const char* factor;  // "" where the table shows none
    const char* product;
    const char* stored;
  } cases[] = {
      {"     13.59", "22", "1.2199999999999999733", "16.579799999999998760", "     16.58"},
      {"     10.25", "22", "1.2199999999999999733", "12.504999999999999005", "     12.51"},
      {"      0.25", "22", "1.2199999999999999733", "0.30499999999999999333", "      0.31"},
      {"      1.50", "7", "1.0700000000000000621", "1.6049999999999999822", "      1.61"},
      {"     11.00", "22", "1.2199999999999999733", "13.419999999999999928", "     13.42"},
      {"     13.59", "zw", "1.0000000000", "13.589999999999999857", "     13.59"},
      {"     13.59", "", "1.0000000000", "13.589999999999999857", "     13.59"},
      {"     13.59", "  ", "1.0000000000", "13.589999999999999857", "     13.59"},
      {"     13.59", "7,5", "1.0700000000000000621", "14.541300000000001446", "     14.54"},
      {"     13.59", " 7", "1.0700000000000000621", "14.541300000000001446", "     14.54"},
      {"     13.59", "22%", "1.2199999999999999733", "", "     16.58"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("case " + std::to_string(&c - cases));  // its place in the table
    Value cenam = numericField(c.cenam, 2);
    Value factor = addConstant(
        ctx, divide(ctx, VAL(ctx, Value::text(c.podatek0)), Value::integer(100, 10)), 1);
    EXPECT_EQ(factor.decimals(), 2);
    expectDigits(factor.asDouble(), c.factor);
    Value product = multiply(ctx, cenam, factor);
    EXPECT_EQ(product.decimals(), 4);
    expectDigits(product.asDouble(), c.product);
    EXPECT_EQ(storePrice(pass2(ctx, cenam, c.podatek0)), c.stored) << c.cenam << " " << c.podatek0;
  }
}

// Every price the office uses, against the exact decimal result rounded half away from zero
// (computed here in integers). Taking out the 1 + 2^-52 nudge of ROUND makes this fail.
TEST_F(PricePassesTest, EveryPriceRoundsAsExactDecimalArithmetic) {
  int failures = 0;
  for (long long c = 1; c <= 200000 && failures < 10; ++c) {
    const std::string expected = hundredthsText((11 * c + 5) / 10);
    const std::string got = storePrice(pass1(ctx, numericField(hundredthsText(c), 2)));
    if (got != expected) {
      ADD_FAILURE() << "pass 1, CENA_PZ " << hundredthsText(c) << ": " << got;
      ++failures;
    }
  }
  for (int rate : {0, 3, 5, 7, 8, 22, 23}) {
    for (long long c = 1; c <= 50000 && failures < 10; ++c) {
      const std::string expected = hundredthsText((c * (100 + rate) + 50) / 100);
      const std::string got =
          storePrice(pass2(ctx, numericField(hundredthsText(c), 2), std::to_string(rate)));
      if (got != expected) {
        ADD_FAILURE() << "pass 2, CENAM " << hundredthsText(c) << " rate " << rate << ": " << got;
        ++failures;
      }
    }
  }
}

// At large magnitudes the extended chain x * p * 10 gives a different digit than forming it
// in double would.
TEST_F(PricePassesTest, RoundChainsInExtendedPrecisionAtLargeMagnitudes) {
  struct Case {
    double x;
    const char* model;
    const char* inDouble;
  } cases[] = {
      {573611795899.3613, "573611795899.361", "573611795899.362"},
      {958276509306.8201, "958276509306.820", "958276509306.821"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("case " + std::to_string(&c - cases));  // its place in the table
    Value rounded = ROUND(ctx, Value::floating(c.x, 4), Value::integer(3));
    std::string text(16, '?');
    numberToFieldText(rounded, text.data(), 16, 3);
    EXPECT_EQ(text, c.model);

    // The same steps with the chain formed in double, to show the case tells them apart.
    double t = c.x * 1000.0 * 10.0;
    t = std::trunc((t + 5) / 10 * 1.0000000000000002);
    numberToFieldText(Value::floating(t / 1000, 3), text.data(), 16, 3);
    EXPECT_EQ(text, c.inDouble);
  }
}

}  // namespace
}  // namespace przelicz
