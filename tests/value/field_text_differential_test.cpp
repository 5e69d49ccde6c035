// The fast way of writing field text against the rule step by step, and the rounding that
// both must show for two-decimal amounts written with fewer decimals.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>

#include "value/extended.h"
#include "value/field_text.h"
#include "value_source.h"

namespace przelicz {
namespace {

TEST(FieldTextDifferentialTest, FastTextIsTheRuleByteForByte) {
  ValueSource source(0x5eed);
  const int count = 6000000 / kScale;
  int applied = 0;
  for (int i = 0; i < count; ++i) {
    const int length = 1 + static_cast<int>(source() % 20);
    const int decimals = static_cast<int>(source() % 10);
    const double x = source.next(decimals);
    const Value v = Value::floating(x, source() % 50 == 0 ? 99 : 10, 2);
    char fast[20], literal[20];
    bool fastFits = false;
    if (!numberToFieldTextFast(v, fast, length, decimals, fastFits)) continue;
    ++applied;
    const bool literalFits = numberToFieldTextStepwise(v, literal, length, decimals);
    if (std::memcmp(fast, literal, static_cast<size_t>(length)) != 0 || fastFits != literalFits) {
      char shown[40];
      std::snprintf(shown, sizeof shown, "%.17g", x);
      FAIL() << shown << " in " << length << "," << decimals << ": fast \""
             << std::string(fast, static_cast<size_t>(length)) << "\" rule \""
             << std::string(literal, static_cast<size_t>(length)) << "\"";
    }
  }
  // The shapes are chosen so that most values take the fast way; a fast way that declined
  // nearly everything would pass the comparison without testing anything.
  EXPECT_GT(applied, count / 4);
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
  std::mt19937_64 random(12);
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
