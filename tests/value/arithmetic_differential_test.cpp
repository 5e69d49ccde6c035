// The fast routes of *, /, + n and ROUND on values against the rules for operands of every
// kind: where a route takes its operands, the rule's kind, width, decimals and bits; and the
// choice gives the rule's value and raises the rule's errors everywhere.
#include <gtest/gtest.h>

#include <bit>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <functional>
#include <iterator>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "differential.h"
#include "tests/value/value_test_fixture.h"
#include "value/arithmetic.h"
#include "value_source.h"

namespace przelicz {
namespace {

std::string describe(const Value& v) {
  std::string kind(1, v.typeLetter());
  if (v.kind() == Kind::Integer || v.kind() == Kind::Long)
    kind = v.kind() == Kind::Long ? "L" : "I";
  if (v.kind() == Kind::Text) return "C \"" + v.asText() + "\"";
  return kind + " " + shown(v.asDouble()) + " width " + std::to_string(v.width()) + " decimals " +
         std::to_string(v.decimals());
}

// One operation as the pair sees it: the fast route, the rule and the choice.
struct Operation {
  const char* name;
  // Returns whether the route took the operands; its result is meaningful only then. The context
  // is const here, while the rule and the choice get a mutable one.
  std::function<bool(const NumericContext&, const Value&, const Value&, inner::FloatingResult&)>
      fast;
  std::function<Value(NumericContext&, const Value&, const Value&)> reference, chosen;
};

// addConstant's constant comes from the second operand's integer (as an int16_t).
int16_t constantOf(const Value& b) { return static_cast<int16_t>(b.asInt64()); }

// The order is part of the tests: EdgesOfEachRoute names its operations by index (0 for *, 1 for
// /, 2 for + n, 3 for ROUND), and taken_ is counted by the same index. A new operation belongs at
// the end, or the edge cases would run under another operator.
const Operation kOperations[] = {
    {"*",
     [](const NumericContext&, const Value& a, const Value& b, inner::FloatingResult& r) {
       return inner::multiplyFast(a, b, r);
     },
     inner::multiplyReference,
     [](NumericContext& c, const Value& a, const Value& b) { return inner::multiply(c, a, b); }},
    {"/", inner::divideFast, inner::divideReference,
     [](NumericContext& c, const Value& a, const Value& b) { return inner::divide(c, a, b); }},
    {"+ n",
     [](const NumericContext&, const Value& a, const Value& b, inner::FloatingResult& r) {
       // All three entries of this row narrow b through constantOf, so they add the same number
       // even when b does not fit: 100000 becomes -31072 for each of them.
       return inner::addConstantFast(a, constantOf(b), r);
     },
     [](NumericContext& c, const Value& a, const Value& b) {
       return inner::addConstantReference(c, a, constantOf(b));
     },
     [](NumericContext& c, const Value& a, const Value& b) {
       return inner::addConstant(c, a, constantOf(b));
     }},
    {"ROUND",
     [](const NumericContext&, const Value& a, const Value& b, inner::FloatingResult& r) {
       return inner::ROUNDFast(a, b, r);
     },
     inner::ROUNDReference,
     [](NumericContext& c, const Value& a, const Value& b) { return inner::ROUND(c, a, b); }},
};

class ArithmeticDifferentialTest : public ValueLayerTest {
 protected:
  ArithmeticDifferentialTest() { substitute = Value::text("substitute"); }

  // Holds the pair and the choice against the rule for one operation (its place in
  // kOperations) and its operands; counts the operands the fast route took.
  bool check(size_t operation, const Value& a, const Value& b) {
    const Operation& op = kOperations[operation];
    // raised gathers the errors of whatever ran since it was last cleared, so the rule's errors
    // are copied out before the choice runs.
    raised.clear();
    const Value reference = op.reference(ctx, a, b);
    const std::vector<ErrorRecord> referenceErrors = raised;
    raised.clear();
    const Value chosen = op.chosen(ctx, a, b);
    inner::FloatingResult fast{};
    const bool took = op.fast(ctx, a, b, fast);
    // The sizes are compared after the fast route has run as well, so an error raised by that
    // route would count as a surplus one. When they differ, same is already false and the loop
    // never indexes past the shorter list.
    bool same = chosen.identical(reference) && raised.size() == referenceErrors.size();
    for (size_t i = 0; same && i < raised.size(); ++i) {
      same = raised[i].subCode == referenceErrors[i].subCode &&
             raised[i].genCode == referenceErrors[i].genCode &&
             raised[i].operation == referenceErrors[i].operation;
    }
    // Declining is not a failure, since the rule then answers alone. Once a route takes the
    // operands, the rule must have raised nothing, and the value rebuilt from the route's number
    // and decimals must be identical to the rule's, including the width that Value::floating gives
    // it.
    if (took) {
      ++taken_[operation];
      same = same && referenceErrors.empty() &&
             Value::floating(fast.value, fast.decimals).identical(reference);
    }
    // ADD_FAILURE does not end the test, so a caller may go on to its next operands; the return
    // value lets it stop instead.
    if (!same) {
      ADD_FAILURE() << describe(a) << " " << op.name << " " << describe(b) << " (decimals setting "
                    << ctx.decimals << "): the rule gives " << describe(reference)
                    << (referenceErrors.empty() ? "" : " after an error") << ", the choice "
                    << describe(chosen)
                    << (took ? ", the fast route " +
                                   describe(Value::floating(fast.value, fast.decimals))
                             : std::string());
    }
    return same;
  }

  // GoogleTest makes a new fixture object for each test, so the counts start at zero and cover one
  // test only.
  long taken_[std::size(kOperations)] = {};
};

// The edges of each route's argument: the kinds it takes and those it leaves, the divisors,
// the dividends at the end of the division's domain, zeros, the limits of the decimals, and
// the places.
TEST_F(ArithmeticDifferentialTest, EdgesOfEachRoute) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // The nearest double below 2^-1000. Together with the case of exactly 2^-1000 it puts one
  // dividend on each side of the edge.
  const double belowDivisionDomain = std::nextafter(0x1p-1000, 0.0);
  struct Case {
    size_t operation;  // in kOperations
    Value a, b;
  } cases[] = {
      {0, Value::floating(1.1, 10, 1), Value::floating(29.15, 7, 2)},
      {0, Value::floating(0.5, 1, 65535), Value::floating(0.5, 1, 2)},
      {0, Value::floating(0.0, 2), Value::floating(12.5, 2)},
      {0, Value::floating(-0.0, 2), Value::floating(12.5, 2)},
      {0, Value::floating(DBL_MIN, 2), Value::floating(0.5, 2)},
      {0, Value::floating(DBL_MAX, 2), Value::floating(2.0, 2)},
      {0, Value::floating(nan, 2), Value::floating(1.0, 2)},
      {0, Value::floating(9999999999.0, 2), Value::floating(1.0, 2)},
      {0, Value::floating(2.5, 1), Value::integer(2)},
      {0, Value::integer(100000), Value::integer(100000)},
      {0, Value::text("ab"), Value::floating(1.0, 2)},
      {1, Value::integer(22), Value::integer(100)},
      {1, Value::integer(0), Value::integer(100)},
      {1, Value::integer(7), Value::integer(10)},
      {1, Value::integer(-7), Value::integer(1000)},
      {1, Value::integer(7), Value::integer(1)},
      {1, Value::longInteger(INT64_MAX), Value::integer(10)},
      {1, Value::longInteger((int64_t{1} << 53) + 1), Value::integer(1000)},
      {1, Value::longInteger(INT64_MIN), Value::integer(100)},
      {1, Value::floating(0x1p-1000, 2), Value::integer(10)},
      {1, Value::floating(belowDivisionDomain, 2), Value::integer(10)},
      {1, Value::floating(-0.0, 2), Value::integer(100)},
      {1, Value::floating(DBL_MAX, 2), Value::integer(1000)},
      {1, Value::floating(HUGE_VAL, 2), Value::integer(100)},
      {1, Value::floating(nan, 2), Value::integer(1)},
      {1, Value::integer(22), Value::integer(0)},
      {1, Value::floating(22.0, 2), Value::integer(-100)},
      {1, Value::integer(22), Value::integer(10000)},
      {1, Value::integer(22), Value::floating(100.0, 0)},
      {1, Value::integer(22), Value::longInteger(100)},
      {1, Value::date(730000), Value::integer(10)},
      {1, Value::text("A"), Value::integer(100)},
      {1, Value::text("ab"), Value::integer(100)},
      {1, Value(), Value::integer(100)},
      {2, Value::floating(0.22, 10, 2), Value::integer(1)},
      {2, Value::floating(0.0, 2), Value::integer(1)},
      {2, Value::floating(-0.0, 2), Value::integer(0)},
      {2, Value::floating(-0.0, 2), Value::integer(-3)},
      {2, Value::floating(9999999999.5, 5, 1), Value::integer(1)},
      {2, Value::floating(-999999998.5, 3, 1), Value::integer(-1)},
      {2, Value::floating(1e300, 2), Value::integer(1)},
      {2, Value::floating(DBL_MIN, 2), Value::integer(1)},
      {2, Value::floating(std::numeric_limits<double>::denorm_min(), 2), Value::integer(1)},
      {2, Value::floating(HUGE_VAL, 2), Value::integer(1)},
      {2, Value::floating(nan, 2), Value::integer(1)},
      {2, Value::integer(INT32_MAX), Value::integer(1)},
      {2, Value::date(10), Value::integer(-1)},
      {2, Value::text("ab"), Value::integer(0)},
      {3, Value::floating(32.064999999999998, 3), Value::integer(2)},
      {3, Value::floating(1.2649999999999999, 3), Value::integer(2)},
      {3, Value::floating(-0.125, 3), Value::integer(2)},
      {3, Value::floating(-0.001, 3), Value::integer(2)},
      {3, Value::floating(0.0001, 4), Value::integer(1)},
      {3, Value::floating(-0.0, 2), Value::integer(2)},
      {3, Value::floating(9999999999.995, 3), Value::integer(2)},
      {3, Value::floating(-999999998.995, 3), Value::integer(2)},
      {3, Value::floating(0x1p52, 0), Value::integer(1)},
      {3, Value::floating(nan, 2), Value::integer(3)},
      {3, Value::floating(2.5, 1), Value::integer(0)},
      {3, Value::floating(2.5, 1), Value::integer(4)},
      {3, Value::floating(1234.5, 1), Value::integer(-1)},
      {3, Value::floating(1.15, 2), Value::floating(1.9, 1)},
      {3, Value::floating(1.15, 2), Value::longInteger(2)},
      {3, Value::integer(7), Value::integer(2)},
      {3, Value::text("ab"), Value::integer(2)},
  };
  // 65535 is the largest 16-bit count of decimals; -1 and 65536 lie just outside it. Cut to 16
  // bits they would turn into 65535 and 0, so they show whether a route and the rule read the
  // setting alike.
  for (const int setting : {2, 0, 65535, -1, 65536}) {
    ctx.decimals = setting;
    // The result of check is ignored on purpose of coverage: each case runs under each setting
    // even after one has failed.
    for (const Case& c : cases) check(c.operation, c.a, c.b);
  }
}

// Operands of every kind at random: floating-point numbers of every shape (ValueSource) with
// decimals up to what a number carries, integers and long integers (among them the divisors
// and places the routes take, and the ends of their ranges), dates, texts and NIL.
class OperandSource {
 public:
  // The xor gives the two generators different seeds, while one number still replays both.
  explicit OperandSource(uint64_t seed) : doubles_(seed), random_(seed ^ 0xa7) {}

  // Out of ten draws on average, four are floating-point, two small integers, one any 32-bit
  // integer, one a long integer, one a date, and one a text or NIL.
  Value next() {
    // Drawn from a list because a uniform 32-bit integer would hit a given divisor such as 100
    // only once in about four billion draws.
    static const int64_t kSmall[] = {0, 1, 2, 3, 4, 10, 100, 1000, -1, -100, 10000};
    switch (random_() % 10) {
      case 0:
      case 1:
      case 2:
      case 3: {
        // One draw in eight gives 65533 to 65535 decimals, where the sum of two operands' decimals
        // no longer fits 16 bits; the others give 0 to 4.
        const uint16_t decimals = random_() % 8 == 0 ? UINT16_MAX - random_() % 3 : random_() % 5;
        return Value::floating(doubles_.next(static_cast<int>(random_() % 4)), decimals);
      }
      case 4:
      case 5:
        return Value::integer(static_cast<int32_t>(kSmall[random_() % std::size(kSmall)]));
      case 6:
        return Value::integer(static_cast<int32_t>(random_()));
      // Half of these use all 64 bits, negatives included. The shifted half stays below 2^54, so
      // it falls on both sides of 2^53, beyond which a double cannot hold every integer.
      case 7:
        return Value::longInteger(random_() % 2 ? static_cast<int64_t>(random_())
                                                : static_cast<int64_t>(random_() >> 10));
      case 8:
        return Value::date(static_cast<int32_t>(random_() % 3000000));
      default:
        return random_() % 3 == 0 ? Value() : Value::text(random_() % 2 ? "A" : "ab");
    }
  }
  // Lets the test draw its settings and operations from the same stream as the operands, so the
  // one seed repeats the whole run.
  uint64_t operator()() { return random_(); }

 private:
  ValueSource doubles_;
  std::mt19937_64 random_;
};

TEST_F(ArithmeticDifferentialTest, RandomOperandsOfEveryKind) {
  // Kept as a named local for the whole test, because its trace is attached to failures only while
  // it lives. With PRZELICZ_SEED=1 the value is 0xa1 ^ 0x9E3779B97F4A7C15, that is
  // 0x9E3779B97F4A7CB4.
  const DifferentialSeed seed(0xa1);
  OperandSource source(seed.value());
  const int settings[] = {2, 2, 2, 0, 5, -1, 70000};
  for (int i = 0; i < 400000 / kScale; ++i) {
    ctx.decimals = settings[source() % std::size(settings)];
    // Separate declarators are evaluated left to right, so a is drawn before b. As two arguments
    // of one call their order would be up to the compiler, and a seed would not repeat the same
    // pairs everywhere.
    const Value a = source.next(), b = source.next();
    // Stops at the first mismatch instead of reporting thousands. The counts below may then fall
    // short too, so the first failure is the one to read.
    if (!check(source() % std::size(kOperations), a, b)) break;
  }
  // The stream reaches each route, not only the kinds it leaves to the rule.
  for (size_t op = 0; op < std::size(kOperations); ++op) {
    // With kScale at 1 each operation gets about 100000 pairs, so its route must take more than
    // one in 500. The bound shrinks with the number of rounds, yet even at 0 it asks for one
    // operand pair taken.
    EXPECT_GT(taken_[op], 200 / kScale) << kOperations[op].name;
  }
}

}  // namespace
}  // namespace przelicz
