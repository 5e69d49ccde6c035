#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

#include "tests/value/value_test_fixture.h"
#include "value/arithmetic.h"

namespace przelicz {
namespace {

using RoundingTest = ValueLayerTest;

TEST_F(RoundingTest, RoundCases) {
  struct Case {
    Value x;
    Value places;
    Kind kind;
    double value;
    int width, decimals;
  } cases[] = {
      {Value::floating(2.5, 1), Value::integer(0), Kind::Integer, 3, 10, 0},
      {Value::floating(-2.5, 1), Value::integer(0), Kind::Integer, -3, 10, 0},
      {Value::floating(1234.5, 1), Value::integer(-1), Kind::Integer, 1230, 10, 0},
      {Value::floating(-1235.0, 1), Value::integer(-1), Kind::Integer, -1240, 10, 0},
      {Value::floating(5e9, 1), Value::integer(-9), Kind::Long, 5e9, 10, 0},
      {Value::floating(1e10 + 0.5, 1), Value::integer(0), Kind::Long, 1e10 + 1, 20, 0},
      {Value::floating(0.0, 4), Value::integer(2), Kind::Double, 0, 10, 2},
      {Value::integer(7), Value::integer(2), Kind::Double, 7, 10, 2},
      {Value::floating(-0.001, 3), Value::integer(2), Kind::Double, 0, 10, 2},
      {Value::floating(0.125, 3), Value::integer(2), Kind::Double, 0.13, 10, 2},
      {Value::floating(-0.125, 3), Value::integer(2), Kind::Double, -0.13, 10, 2},
      // The double nearest 1.265 lies below it; the nudge before truncating still rounds up.
      {Value::floating(1.2649999999999999, 3), Value::integer(2), Kind::Double, 1.27, 10, 2},
      // Places are truncated toward zero.
      {Value::floating(1.15, 2), Value::floating(1.9, 1), Kind::Double, 1.2, 10, 1},
      // More places than a double resolves, or fewer than any double reaches.
      {Value::floating(1.5, 1), Value::integer(400), Kind::Double, 1.5, 10, 400},
      {Value::floating(1e300, 1), Value::integer(20), Kind::Double, 1e300, 20, 20},
      {Value::floating(1e300, 1), Value::integer(-400), Kind::Integer, 0, 10, 0},
      {Value::floating(1.5, 1), Value::longInteger(int64_t{1} << 40), Kind::Double, 1.5, 10,
       UINT16_MAX},
  };
  for (const Case& c : cases) {
    Value r = ROUND(ctx, c.x, c.places);
    expectNumber(r, c.kind, c.value, c.width, c.decimals);
    if (r.asDouble() == 0) {
      EXPECT_FALSE(std::signbit(r.asDouble())) << "no negative zero";
    }
  }
  EXPECT_TRUE(raised.empty());
}

TEST_F(RoundingTest, IntegerWithNoPlacesIsReturnedUnchanged) {
  for (const Value& x : {Value::integer(7, 3), Value::longInteger(INT64_MAX, 4)}) {
    EXPECT_TRUE(ROUND(ctx, x, Value::integer(0)).identical(x));
    EXPECT_TRUE(INT(ctx, x).identical(x));
  }
}

TEST_F(RoundingTest, RoundNeverFailsOnValuesOutsideTheRun) {
  const double inf = std::numeric_limits<double>::infinity();
  EXPECT_EQ(ROUND(ctx, Value::floating(inf, 2), Value::integer(2)).asDouble(), inf);
  EXPECT_TRUE(
      std::isnan(ROUND(ctx, Value::floating(std::nan(""), 2), Value::integer(2)).asDouble()));
  EXPECT_EQ(ROUND(ctx, Value::floating(1.5, 1), Value::floating(1e30, 1)).asDouble(), 1.5);
  EXPECT_EQ(ROUND(ctx, Value::floating(1.5, 1), Value::floating(-1e30, 1)).asDouble(), 0.0);
}

TEST_F(RoundingTest, IntCases) {
  struct Case {
    Value x;
    Kind kind;
    double value;
    int width;
  } cases[] = {
      {Value::floating(7.9, 10, 1), Kind::Integer, 7, 10},
      {Value::floating(-7.9, 4, 1), Kind::Integer, -7, 4},
      {Value::floating(-0.5, 10, 1), Kind::Integer, 0, 10},
      // One ulp below 3: the nudge lifts it to 3.
      {Value::floating(std::nextafter(3.0, 0.0), 10, 2), Kind::Integer, 3, 10},
      {Value::floating(1e10 + 0.5, 20, 1), Kind::Long, 1e10, 20},
      // Beyond 2^53 the nudge moves a whole number up to the next double.
      {Value::floating(1e20, 20, 0), Kind::Double, 100000000000000016384.0, 20},
      {Value::floating(2.5, 120, 1), Kind::Integer, 2, 10},  // width outside 1..99
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("case " + std::to_string(&c - cases));  // its place in the table
    Value r = INT(ctx, c.x);
    expectNumber(r, c.kind, c.value, c.width, 0);
    if (r.asDouble() == 0) {
      EXPECT_FALSE(std::signbit(r.asDouble()));
    }
  }
}

TEST_F(RoundingTest, PutRule) {
  struct Case {
    double v;
    int width, decimals;
    Kind kind;
    double value;
    int expectedWidth, expectedDecimals;
  } cases[] = {
      {12.5, 0, 2, Kind::Double, 12.5, 10, 2},
      {12.5, 100, 2, Kind::Double, 12.5, 10, 2},
      {12.5, 5, -1, Kind::Double, 12.5, 5, 2},  // the decimals setting
      {12.7, 5, 0, Kind::Integer, 12, 5},
      {-12.7, 5, 0, Kind::Integer, -12, 5},
      {3e9, 0, 0, Kind::Long, 3e9, 10, 0},
      {1e19, 0, 0, Kind::Double, 1e19, 20, 0},
      {-999999999.0, 0, 0, Kind::Integer, -999999999.0, 20, 0},
  };
  for (const Case& c : cases) {
    expectNumber(putNumber(ctx, c.v, c.width, c.decimals), c.kind, c.value, c.expectedWidth,
                 c.expectedDecimals);
  }
  ctx.decimals = 4;
  EXPECT_EQ(putNumber(ctx, 12.5, 5, -1).decimals(), 4);
  ctx.decimals = 0;
  EXPECT_EQ(putNumber(ctx, 12.5, 5, -1).kind(), Kind::Integer);
}

// The put rule and the numeric result rule of the arithmetic make the same whole number
// with other widths and decimals: the put rule measures the double before truncating it,
// the result rule the integer; beyond 64 bits the put rule keeps 0 decimals, the result rule
// takes the decimals setting.
TEST_F(RoundingTest, PutRuleAndResultRuleKeepTheirOwnWidthsAndDecimals) {
  ctx.decimals = 3;
  const Value minus = Value::integer(-999999999), one = Value::integer(1);
  expectNumber(putNumber(ctx, -999999999.0, 0, 0), Kind::Integer, -999999999.0, 20, 0);
  expectNumber(ROUND(ctx, Value::floating(-999999999.4, 1), Value::integer(0)), Kind::Integer,
               -999999999.0, 20, 0);
  expectNumber(multiply(ctx, minus, one), Kind::Integer, -999999999.0, 10, 0);
  expectNumber(putNumber(ctx, 1e19, 0, 0), Kind::Double, 1e19, 20, 0);
  expectNumber(multiply(ctx, Value::longInteger(5000000000000000000), Value::integer(2)),
               Kind::Double, 1e19, 20, 3);
}

}  // namespace
}  // namespace przelicz
