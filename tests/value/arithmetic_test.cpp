/*
 * Checks the arithmetic operators and number functions of the value layer by the kind, value,
 * decimals and width of their results and by the errors they raise. The operations work through
 * the fixture's ctx; an error raised there is recorded in raised, and substitute supplies the
 * result in the argument error test. Because raised keeps growing, a loop that provokes errors
 * clears it before each call and then expects exactly one record.
 */
#include "value/arithmetic.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>

#include "tests/value/value_test_fixture.h"
#include "value/numeric_text.h"

namespace przelicz {
namespace {

using ArithmeticTest = ValueLayerTest;

TEST_F(ArithmeticTest, KindsAndDecimalsOfResults) {
  // With three arguments floating takes the value, the width and the decimals; with two, the
  // second is the decimals.
  const Value one1 = Value::floating(1.1, 10, 1);
  const Value price = Value::floating(12.35, 7, 2);
  // Decimals add up in a product (1 + 2 = 3) and the larger count wins in a sum. Integer results
  // widen to Long and then to Double when they no longer fit. INT64_MAX plus 1 has 0 decimals
  // through add but 2 through addConstant, so the two are not interchangeable. A date plus a
  // number is a plain Integer here, and a text of one character counts as its code: 65 * 2 = 130.
  struct Case {
    const char* what;
    Value result;
    Kind kind;
    double value;
    int decimals;
  } cases[] = {
      {"float * float adds decimals", multiply(ctx, one1, price), Kind::Double, 13.585000000000001,
       3},
      {"int * int", multiply(ctx, Value::integer(3), Value::integer(-4)), Kind::Integer, -12, 0},
      {"int * int past 32 bits", multiply(ctx, Value::integer(100000), Value::integer(100000)),
       Kind::Long, 1e10, 0},
      {"past 64 bits: decimals setting",
       multiply(ctx, Value::longInteger(INT64_MAX), Value::integer(4)), Kind::Double,
       3.6893488147419103e19, 2},
      {"decimals stop at what a number carries",
       multiply(ctx, Value::floating(0.5, 1, 65535), Value::floating(0.5, 1, 2)), Kind::Double,
       0.25, 65535},
      {"int * float", multiply(ctx, Value::integer(2), Value::floating(0.5, 1)), Kind::Double, 1,
       1},
      {"/ is always floating", divide(ctx, Value::integer(7), Value::integer(7)), Kind::Double, 1,
       2},
      {"/ of prices", divide(ctx, Value::integer(22), Value::integer(100)), Kind::Double, 0.22, 2},
      {"int + int", add(ctx, Value::integer(INT32_MAX), Value::integer(1)), Kind::Long,
       2147483648.0, 0},
      {"int + int past 64 bits", add(ctx, Value::longInteger(INT64_MAX), Value::integer(1)),
       Kind::Double, 9223372036854775808.0, 0},
      {"float + int", add(ctx, price, Value::integer(1)), Kind::Double, 13.35, 2},
      {"larger decimals", add(ctx, one1, price), Kind::Double, 13.45, 2},
      {"int + n", addConstant(ctx, Value::integer(5), -7), Kind::Integer, -2, 0},
      {"int + n past 32 bits", addConstant(ctx, Value::integer(INT32_MAX), 1), Kind::Long,
       2147483648.0, 0},
      {"long + n past 64 bits", addConstant(ctx, Value::longInteger(INT64_MAX), 1), Kind::Double,
       9223372036854775808.0, 2},
      {"float + n keeps decimals", addConstant(ctx, Value::floating(0.22, 10, 2), 1), Kind::Double,
       1.22, 2},
      {"date + n", addConstant(ctx, Value::date(10), 1), Kind::Integer, 11, 0},
      {"one character * n", multiply(ctx, Value::text("A"), Value::integer(2)), Kind::Integer, 130,
       0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.result.kind(), c.kind) << c.what;
    // Compared exactly, without a tolerance, so a result one rounding step away fails.
    EXPECT_EQ(c.result.asDouble(), c.value) << c.what;
    EXPECT_EQ(c.result.decimals(), c.decimals) << c.what;
  }
  // The operations ran while the table was being built, so an error from any row shows up here.
  EXPECT_TRUE(raised.empty());
}

TEST_F(ArithmeticTest, FloatingResultsTakeTheWidthByMagnitude) {
  // The operands' own widths, 5 and 3, do not carry over. The sum 10000000000.5 takes 20 and the
  // product 5 takes 10. Negative numbers reach 20 sooner: -999999998.5 - 0.5 = -999999999 already
  // does.
  EXPECT_EQ(addConstant(ctx, Value::floating(9999999999.5, 5, 1), 1).width(), 20);
  EXPECT_EQ(multiply(ctx, Value::floating(2.5, 3, 1), Value::integer(2)).width(), 10);
  EXPECT_EQ(add(ctx, Value::floating(-999999998.5, 3, 1), Value::floating(-0.5, 3, 1)).width(), 20);
}

TEST_F(ArithmeticTest, ProductIsRoundedOnceFromExtendedPrecision) {
  // 1.1 * 29.15 in extended, then to double: just below the decimal half.
  Value product = multiply(ctx, Value::floating(1.1, 10, 1), Value::floating(29.15, 7, 2));
  // The next double up lies above 32.065, so being one step off would put the product on the other
  // side of the half.
  EXPECT_EQ(product.asDouble(), 32.064999999999998);
}

// Each operation names itself in the error, carries its operands and gives the
// handler's substitute as its result.
TEST_F(ArithmeticTest, ArgumentErrorsOfEveryOperation) {
  // Two characters are needed for a bad operand, since a text of one character is accepted as a
  // number.
  const Value word = Value::text("ab");
  const Value one = Value::integer(1);
  // The calls are wrapped in functions so that they run inside the loop, after raised is cleared.
  // For addConstant the sign of n picks the reported operation: 1 gives "+" and 1081, while -2
  // gives "-" and 1082 with the operand shown as 2; 0 also counts as "-". STR reports just the
  // arguments it was passed, a nil in the middle included.
  struct Case {
    std::function<Value()> run;
    int subCode;
    const char* operation;
    ValueArray args;
  } cases[] = {
      {[&] { return add(ctx, word, one); }, 1081, "+", {word, one}},
      {[&] { return addConstant(ctx, Value(), 1); }, 1081, "+", {Value(), Value::integer(1)}},
      {[&] { return addConstant(ctx, Value(), -2); }, 1082, "-", {Value(), Value::integer(2)}},
      {[&] { return addConstant(ctx, word, 0); }, 1082, "-", {word, Value::integer(0)}},
      {[&] { return multiply(ctx, one, Value::logical(true)); },
       1083,
       "*",
       {one, Value::logical(true)}},
      {[&] { return divide(ctx, word, one); }, 1084, "/", {word, one}},
      {[&] { return ROUND(ctx, word, Value::integer(2)); },
       1094,
       "ROUND",
       {word, Value::integer(2)}},
      {[&] { return ROUND(ctx, one, Value()); }, 1094, "ROUND", {one, Value()}},
      {[&] { return INT(ctx, word); }, 1090, "INT", {word}},
      {[&] { return VAL(ctx, one); }, 1098, "VAL", {one}},
      {[&] { return STR(ctx, word); }, 1099, "STR", {word}},
      {[&] { return STR(ctx, one, word); }, 1099, "STR", {one, word}},
      {[&] { return STR(ctx, one, Value(), word); }, 1099, "STR", {one, Value(), word}},
  };
  // No operation in the table would produce this text by itself, so finding it as the result shows
  // that it came from the error's answer.
  substitute = Value::text("substitute");
  for (Case& c : cases) {
    SCOPED_TRACE("case " + std::to_string(&c - cases));  // its place in the table
    raised.clear();
    Value result = c.run();
    // Stops the test here if nothing was raised, because raised[0] is read next.
    ASSERT_EQ(raised.size(), 1u) << c.operation;
    const ErrorRecord& e = raised[0];
    EXPECT_EQ(e.genCode, 1);
    EXPECT_EQ(e.subCode, c.subCode);
    EXPECT_EQ(e.subsystem, "BASE");
    EXPECT_EQ(e.description, "Argument error");
    EXPECT_EQ(e.operation, c.operation);
    EXPECT_TRUE(e.canSubstitute);
    EXPECT_FALSE(e.canRetry || e.canDefault);
    ASSERT_TRUE(e.args.isArray()) << c.operation;
    ASSERT_EQ(e.args.asArray().size(), c.args.size()) << c.operation;
    for (size_t i = 0; i < c.args.size(); ++i) {
      EXPECT_TRUE(e.args.asArray()[i].identical(c.args[i])) << c.operation << " argument " << i;
    }
    EXPECT_TRUE(result.identical(substitute)) << c.subCode;
  }
}

TEST_F(ArithmeticTest, ZeroDivisorGivesTheSubstitute) {
  // Negative zero has a different bit pattern but is a zero divisor all the same.
  for (const Value& zero : {Value::integer(0), Value::floating(0.0, 2), Value::floating(-0.0, 2)}) {
    raised.clear();
    Value result = divide(ctx, Value::integer(1), zero);
    ASSERT_EQ(raised.size(), 1u);
    EXPECT_EQ(raised[0].genCode, 5);
    EXPECT_EQ(raised[0].subCode, 1340);
    EXPECT_EQ(raised[0].operation, "/");
    EXPECT_EQ(raised[0].description, "Zero divisor");
    EXPECT_TRUE(raised[0].canSubstitute);
    ASSERT_EQ(raised[0].args.asArray().size(), 2u);
    EXPECT_TRUE(raised[0].args.asArray()[1].identical(zero));
    // No substitute is set in this test, and the result is an Integer 0 for the floating zeros
    // too.
    EXPECT_TRUE(result.identical(Value::integer(0)));
  }
}

}  // namespace
}  // namespace przelicz
