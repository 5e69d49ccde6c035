/*
 * Pins down how text becomes a number through VAL and how a number becomes padded text through
 * STR. Each test runs a table through one function, using the fixture's ctx, and then requires
 * that raised is still empty, so unreadable text and overflow must both pass without an error.
 */
#include "value/numeric_text.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/value/value_test_fixture.h"

namespace przelicz {
namespace {

using NumericTextTest = ValueLayerTest;

TEST_F(NumericTextTest, ValCases) {
  struct Case {
    std::string text;
    Kind kind;
    double value;
    // An integer result has the width of the whole text, so "12 34.56" gives 8, but empty text
    // gives 10. A double counts the positions before the point: "-0.5" gives 2.
    int width, decimals;
  } cases[] = {
      {"22", Kind::Integer, 22, 2, 0},
      {" 7", Kind::Integer, 7, 2, 0},
      {"", Kind::Integer, 0, 10, 0},
      {"zw", Kind::Integer, 0, 2, 0},
      {"22%", Kind::Integer, 22, 3, 0},
      {"7,5", Kind::Integer, 7, 3, 0},
      {"7.5", Kind::Double, 7.5, 1, 1},
      {"-0.5", Kind::Double, -0.5, 2, 1},
      {"5.", Kind::Integer, 5, 2, 0},  // a double without decimals is put as an integer
      {"12 34.56", Kind::Integer, 12, 8, 0},
      {"3000000000", Kind::Long, 3e9, 10, 0},
      {"  12345678901.25", Kind::Double, 12345678901.25, 20, 2},
  };
  for (const Case& c : cases) {
    expectNumber(VAL(ctx, Value::text(c.text)), c.kind, c.value, c.width, c.decimals);
  }
  EXPECT_TRUE(raised.empty());
}

TEST_F(NumericTextTest, StrCases) {
  const Value price = Value::floating(13.59, 10, 2);
  // A default Value stands for an argument left out. With no width argument, price takes 10 + 1 +
  // 2 = 13 characters.
  const Value none;
  struct Case {
    Value number, width, decimals;
    std::string text;
  } cases[] = {
      {Value::integer(32, 10), none, none, "        32"},
      {price, none, none, "        13.59"},
      {Value::integer(7), Value::integer(2), none, " 7"},
      {price, Value::integer(8), Value::integer(1), "    13.6"},  // the width counts it all
      {price, Value::integer(5), none, "   14"},                  // width alone: no decimals
      {price, none, Value::integer(3), "        13.590"},
      {price, Value::integer(5), Value::integer(-1), "   14"},
      {price, Value::integer(0), none, "        14"},  // a width below 1 gives 10
      {price, Value::integer(2), Value::integer(1), "**"},
      {price, Value::integer(1), Value::integer(1), "*"},
      {Value::integer(12345), Value::integer(3), none, "***"},
      {Value::floating(-0.5, 10, 1), Value::integer(4), Value::integer(1), "-0.5"},
      {Value::floating(1.5, 95, 1), none, none, std::string(89, ' ') + "1.5"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("case " + std::to_string(&c - cases));  // its place in the table
    Value s = STR(ctx, c.number, c.width, c.decimals);
    ASSERT_TRUE(s.isText());
    EXPECT_EQ(s.asText(), c.text) << c.number.asDouble();
  }
  Value noWidth = Value::floating(1.5, 10, 1);
  // Width 0 on the number itself gives empty text, unlike a width argument of 0, which gives 10.
  noWidth.setWidth(0);
  EXPECT_EQ(STR(ctx, noWidth).asText(), "");
  // The requested 100000 is cut to 65535 characters.
  EXPECT_EQ(STR(ctx, price, Value::integer(100000), Value::integer(2)).asText().size(), 65535u);
  EXPECT_TRUE(raised.empty());
}

}  // namespace
}  // namespace przelicz
