// The fast way of writing field text against the rule step by step, and the rounding that
// both must show for two-decimal amounts written with fewer decimals.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>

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
