#include "value/field_text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "value/numeric_text.h"

namespace przelicz {
namespace {

// The text of `v` in a field of `length` with `decimals`, by the production path and by the
// rule step by step; "fits" is false on overflow.
struct FieldText {
  std::string text;
  bool fits;
};
FieldText write(const Value& v, int length, int decimals) {
  std::string out(static_cast<size_t>(length), '?');
  bool fits = numberToFieldText(v, out.data(), length, decimals);
  std::string reference(static_cast<size_t>(length), '?');
  bool referenceFits = numberToFieldTextReference(v, reference.data(), length, decimals);
  EXPECT_EQ(out, reference) << v.asDouble() << " in " << length << "," << decimals;
  EXPECT_EQ(fits, referenceFits);
  return {out, fits};
}

Value price(double v) { return Value::floating(v, 10, 2); }

TEST(FieldTextTest, WorkedCases) {
  struct Case {
    Value v;
    int length, decimals;
    const char* text;
  } cases[] = {
      {price(13.59), 10, 2, "     13.59"},
      {price(13.59), 8, 1, "    13.6"},  // fewer decimals: half up on the shown digits
      {price(-0.005), 10, 2, "     -0.01"},
      {price(-0.001), 10, 2, "      0.00"},  // only zeros shown: no sign
      {price(99.995), 6, 2, "100.00"},       // carry into a new leading digit
      {price(8.995), 10, 2, "      9.00"},   // 8.99499999999999921..., rescued by the look-ahead
      {price(23.49), 10, 0, "        23"},   // 23.4899999999999984... is not a half
      {price(0.5), 4, 0, "   1"},
      {price(-0.5), 4, 0, "  -1"},
      {price(-0.4), 4, 0, "   0"},
      {price(-0.996), 10, 2, "     -1.00"},
      {price(-9.996), 10, 2, "    -10.00"},
      {price(0.05), 4, 2, "0.05"},
      {price(-0.05), 5, 2, "-0.05"},
      {price(1e15 + 2), 20, 0, "    1000000000000002"},
      {price(123456789012345678.0), 20, 0, "  123456789012345700"},  // 16 significant digits
      {price(5000000000000002.0), 20, 0, "    5000000000000002"},    // integer digits are exact
      {price(std::ldexp(1.0, 70)), 25, 0, "   1180591620717411000000"},
      // 16 significant digits, then zeros; the 17th digit decides the rounding.
      {price(0.1), 22, 19, " 0.1000000000000000000"},
      {price(2.0 / 3), 22, 19, " 0.6666666666666666000"},
      {price(1.5e-10), 22, 19, " 0.0000000001500000000"},
      {price(0.0), 4, 2, "0.00"},
      {Value::integer(32, 10), 10, 0, "        32"},
      {Value::integer(-5), 2, 0, "-5"},
      {Value::integer(7), 6, 2, "  7.00"},
      {Value::longInteger(INT64_MIN), 20, 0, "-9223372036854775808"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("case " + std::to_string(&c - cases));  // its place in the table
    FieldText got = write(c.v, c.length, c.decimals);
    EXPECT_EQ(got.text, c.text) << c.v.asDouble() << " in " << c.length << "," << c.decimals;
    EXPECT_TRUE(got.fits);
  }
}

TEST(FieldTextTest, LargestDoubleShowsSixteenSignificantDigitsRoundedUp) {
  // 1.7976931348623157e308: 17976931348623157..., cut after 16 digits, the 7 rounds up.
  FieldText got = write(price(1.7976931348623157e308), 320, 0);
  EXPECT_EQ(got.text, std::string(11, ' ') + "1797693134862316" + std::string(293, '0'));
}

TEST(FieldTextTest, NumbersThatDoNotFitBecomeAsterisks) {
  struct Case {
    Value v;
    int length, decimals;
  } cases[] = {
      {price(99.995), 5, 2},
      {price(123456.785), 8, 2},
      {price(-12345.67), 8, 2},  // the sign has no room
      {price(-0.5), 3, 1},       // "-0.5" needs four
      {price(-0.996), 4, 2},     // rounds to -1.00, five wide
      {Value::integer(-5), 1, 0},
      {Value::integer(123), 5, 2},
      {Value::floating(1.0, 99, 0), 10, 0},  // display width 99 never fits
      {price(HUGE_VAL), 20, 2},
      {price(-HUGE_VAL), 20, 2},
      {price(NAN), 20, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("case " + std::to_string(&c - cases));  // its place in the table
    FieldText got = write(c.v, c.length, c.decimals);
    EXPECT_EQ(got.text, std::string(static_cast<size_t>(c.length), '*')) << c.v.asDouble();
    EXPECT_FALSE(got.fits);
  }
  // A length of decimals + 1 or less has no room for an integer digit, whatever the value.
  for (Value v : {price(0.0), price(0.004), Value::integer(0)}) {
    for (int length = 1; length <= 3; ++length) {
      FieldText got = write(v, length, 2);
      EXPECT_EQ(got.text, std::string(static_cast<size_t>(length), '*'));
      EXPECT_FALSE(got.fits);
    }
  }
}

// A value that is not a number writes nothing: a numeric field keeps its bytes and reports a
// data type error.
TEST(FieldTextTest, NegativeDecimalsCountAsNoneAndNonNumbersWriteNothing) {
  EXPECT_EQ(write(price(12.5), 4, -3).text, "  13");
  char out[4] = {'?', '?', '?', '?'};
  EXPECT_FALSE(numberToFieldText(Value::text("12"), out, 4, 0));
  EXPECT_FALSE(numberToFieldTextReference(Value::logical(true), out, 4, 0));
  EXPECT_EQ(std::string(out, 4), "????");
  EXPECT_FALSE(numberToFieldText(price(1.0), out, 0, 0));
}

}  // namespace
}  // namespace przelicz
