// The fast way of writing field text against the rule step by step, and the rounding that
// both must show for two-decimal amounts written with fewer decimals.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "differential.h"
#include "value/extended.h"
#include "value/field_text.h"
#include "value_source.h"

namespace przelicz {
namespace {

// Compares the fast way with the rule for one value; false when the fast way declined.
bool fastTextIsTheRule(const Value& v, int length, int decimals) {
  char fast[20], reference[20];
  const FastFieldText outcome = numberToFieldTextFast(v, fast, length, decimals);
  if (outcome == FastFieldText::Declined) return false;
  const bool fastFits = outcome == FastFieldText::Fitted;
  const bool referenceFits = numberToFieldTextReference(v, reference, length, decimals);
  if (std::memcmp(fast, reference, static_cast<size_t>(length)) != 0 || fastFits != referenceFits) {
    ADD_FAILURE() << shown(v.asDouble()) << " in " << length << "," << decimals << ": fast \""
                  << std::string(fast, static_cast<size_t>(length)) << "\" rule \""
                  << std::string(reference, static_cast<size_t>(length)) << "\"";
  }
  return true;
}

// A value for a price field (2 decimals): amounts of every size up to 10^8 hundredths and
// past it, the edges where the digits reach the eighth and ninth place, values that show as
// 0.00 or 0.01, and the values of any shape.
double priceShaped(ValueSource& source) {
  double v = 0;
  switch (source() % 4) {
    case 0:
      return source.next(2);
    case 1: {  // an amount in hundredths with 1 to 9 digits
      uint64_t limit = 10;
      for (int digits = static_cast<int>(source() % 9); digits > 0; --digits) limit *= 10;
      v = ext::div(static_cast<double>(source() % limit), 100.0);
      break;
    }
    case 2: {  // around 10^7 and 10^8 hundredths, on and between the hundredths
      const double edge = source() % 2 ? 1e7 : 1e8;
      v = ext::div(edge + static_cast<double>(source() % 7) - 3 + (source() % 2 ? 0.5 : 0.0),
                   100.0);
      for (int steps = static_cast<int>(source() % 5) - 2; steps != 0;
           steps += steps > 0 ? -1 : 1) {
        v = std::nextafter(v, steps > 0 ? HUGE_VAL : 0.0);
      }
      break;
    }
    case 3:  // below a hundredth and just above
      v = ext::div(static_cast<double>(source() % 2000), 100000.0);
      break;
  }
  return source() % 2 ? -v : v;
}

TEST(FieldTextDifferentialTest, FastTextIsTheRuleByteForByte) {
  const DifferentialSeed seed(0x5eed);
  ValueSource source(seed.value());
  const int count = 6000000 / kScale;
  int applied = 0;
  for (int i = 0; i < count && !HasFailure(); ++i) {
    const int length = 1 + static_cast<int>(source() % 20);
    const int decimals = static_cast<int>(source() % 10);
    const double x = source.next(decimals);
    const Value v = Value::floating(x, source() % 50 == 0 ? 99 : 10, 2);
    applied += fastTextIsTheRule(v, length, decimals) ? 1 : 0;
  }
  // The shapes are chosen so that most values take the fast way; a fast way that declined
  // nearly everything would pass the comparison without testing anything.
  EXPECT_GT(applied, count / 4);

  // The price field, which the fast way takes first: 2 decimals in 9 to 16 bytes.
  const int prices = 3000000 / kScale;
  applied = 0;
  for (int i = 0; i < prices && !HasFailure(); ++i) {
    const int length = 9 + static_cast<int>(source() % 8);
    const Value v = Value::floating(priceShaped(source), source() % 50 == 0 ? 99 : 10, 2);
    applied += fastTextIsTheRule(v, length, 2) ? 1 : 0;
  }
  EXPECT_GT(applied, prices / 2);
}

// `n` units of 10^-decimals as the text of a field, with integer arithmetic only.
std::string unitsText(bool negative, uint64_t n, int length, int decimals) {
  std::string digits;
  for (int i = 0; i < decimals; ++i, n /= 10) digits.insert(digits.begin(), char('0' + n % 10));
  if (decimals > 0) digits.insert(digits.begin(), '.');
  digits = std::to_string(n) + digits;
  if (negative && digits.find_first_not_of("0.") != std::string::npos) digits = "-" + digits;
  return std::string(static_cast<size_t>(length) - digits.size(), ' ') + digits;
}

// The price field near the edges of the whole-number test of its first route: products by
// 100 at 0.38 from a whole number and either side of it, halves and past them; whole numbers where
// a digit group begins or ends (999.99 and 1000.00, 99999.99 and 100000.00, the largest below 10^8
// hundredths and 10^8 itself); small negative amounts that show only zeros, and the first that
// shows a sign; each in every field length the route takes and beside it. Both the chooser and the
// fast way must give the rule's bytes.
TEST(FieldTextDifferentialTest, PricesAtTheEdgesOfTheWholeNumberTestAreTheRule) {
  const DifferentialSeed seed(0x38);
  std::mt19937_64 random(seed.value());
  std::vector<double> wholes = {0,        1,        9,        10,        99,       100,     999,
                                1000,     99999,    100000,   100001,    999999,   1000000, 9999999,
                                10000000, 99999998, 99999999, 100000000, 100000001};
  for (int i = 0; i < 200; ++i) wholes.push_back(static_cast<double>(random() % 100000000));
  const double offsets[] = {0,     1e-9, 0.2,    0.3799, 0.37999999, 0.38, 0.38000001,
                            0.381, 0.45, 0.4999, 0.5,    0.5001,     0.52, 0.62};
  std::vector<double> values;
  for (double whole : wholes) {
    for (double offset : offsets) {
      for (double sign : {1.0, -1.0}) {
        const double x = sign * (whole + offset) / 100;
        const double y = sign * (whole - offset) / 100;
        for (double v : {x, y, std::nextafter(x, 0.0), std::nextafter(x, HUGE_VAL),
                         std::nextafter(y, 0.0), std::nextafter(y, -HUGE_VAL)}) {
          values.push_back(v);
        }
      }
    }
    // As ROUND leaves an amount, and a half hundredth as a field holds it, which the rule
    // may round up though the double falls short of it (8.995).
    for (double v : {ext::div(whole, 100.0), ext::div(10 * whole + 5, 1000.0)}) {
      values.push_back(v);
      values.push_back(-v);
    }
  }
  for (double v : {0.0, -0.0, -0.0049, -0.0038, -0.00379999, -0.004999999, -0.005, -0.0051}) {
    values.push_back(v);
  }
  for (double special : kSpecialDoubles) values.push_back(special);

  for (const double x : values) {
    for (int length = 8; length <= 17 && !HasFailure(); ++length) {
      for (uint16_t width : {uint16_t{10}, uint16_t{99}}) {
        const Value v = Value::floating(x, width, 2);
        fastTextIsTheRule(v, length, 2);
        char chosen[20], reference[20];
        const bool chosenFits = numberToFieldText(v, chosen, length, 2);
        const bool referenceFits = numberToFieldTextReference(v, reference, length, 2);
        EXPECT_EQ(std::string(chosen, static_cast<size_t>(length)),
                  std::string(reference, static_cast<size_t>(length)))
            << shown(x) << " in " << length << ",2";
        EXPECT_EQ(chosenFits, referenceFits) << shown(x) << " in " << length << ",2";
      }
    }
  }
}

// Every amount of hundredths below 2 * 10^5 (every units group, with and without thousands,
// every two decimals) and a sample with each count of thousands up to 999, as a field or
// ROUND leaves it, shows its digits in every price field.
TEST(FieldTextDifferentialTest, EveryDigitGroupOfThePriceFieldShowsItsDigits) {
  const DifferentialSeed seed(0x1000);
  std::mt19937_64 random(seed.value());
  std::vector<uint64_t> amounts;
  for (uint64_t n = 0; n < 200000 / kScale; ++n) amounts.push_back(n);
  for (uint64_t thousands = 0; thousands < 1000; ++thousands) {
    for (int i = 0; i < 20 / kScale; ++i) amounts.push_back(thousands * 100000 + random() % 100000);
  }
  int failures = 0;
  for (const uint64_t n : amounts) {
    const double amount = ext::div(static_cast<double>(n), 100.0);
    for (int length = 9; length <= 16 && failures < 10; ++length) {
      // Negative amounts take another route; every seventh is enough beside it, and the
      // sign before six integer digits has no room in 9 bytes.
      for (const bool negative : {false, n % 7 == 0 && (length > 9 || n < 10000000)}) {
        const std::string expected = unitsText(negative, n, length, 2);
        char out[20];
        const bool fits =
            numberToFieldText(Value::floating(negative ? -amount : amount, 10, 2), out, length, 2);
        if (!fits || std::string(out, static_cast<size_t>(length)) != expected) {
          ADD_FAILURE() << "\"" << expected << "\": \""
                        << std::string(out, static_cast<size_t>(length)) << "\"";
          ++failures;
        }
      }
    }
  }
}

// Every two-decimal amount below 10^12, as a field or ROUND leaves it, written with 1 or 0
// decimals shows the amount rounded half away from zero: a half that the double fell short
// of is recognised as one, 23.49 is not. All amounts up to 20 000.00, and a sample above.
TEST(FieldTextDifferentialTest, TwoDecimalAmountsRoundHalfAwayWithFewerDecimals) {
  const DifferentialSeed seed(12);
  std::mt19937_64 random(seed.value());
  const uint64_t exhaustive = 2000001 / kScale;
  const uint64_t sampled = 2000000 / kScale;
  int failures = 0;
  for (uint64_t i = 0; i < exhaustive + sampled && failures < 10; ++i) {
    const uint64_t c = i < exhaustive ? i : random() % 100000000000000ULL;
    const bool negative = i % 3 == 0;
    const double amount = ext::div(static_cast<double>(c), 100.0);
    const Value v = Value::floating(negative ? -amount : amount, 2);
    for (int decimals = 0; decimals <= 2; ++decimals) {
      const uint64_t scale = decimals == 2 ? 1 : decimals == 1 ? 10 : 100;
      const std::string expected = unitsText(negative, (c + scale / 2) / scale, 20, decimals);
      char out[20];
      numberToFieldText(v, out, 20, decimals);
      if (std::string(out, 20) != expected) {
        ADD_FAILURE() << expected << " with " << decimals << " decimals: \"" << std::string(out, 20)
                      << "\"";
        ++failures;
      }
    }
  }
}

}  // namespace
}  // namespace przelicz
