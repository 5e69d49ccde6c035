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
#include "value/numeric_text.h"

namespace przelicz {
namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr int kScale = 10;  // the sanitizer build runs unoptimised and instrumented
#else
constexpr int kScale = 1;
#endif

// A double of the shape that the differential test needs, chosen at random.
class ValueSource {
 public:
  explicit ValueSource(uint64_t seed) : random_(seed) {}

  double next(int decimals) {
    double v = 0;
    switch (random_() % 6) {
      case 0:  // an amount in hundredths, as a field or ROUND produces it
        v = ext::div(static_cast<double>(random_() % 100000000000ULL), 100.0);
        break;
      case 1: {  // any magnitude
        const double mantissa = 1.0 + static_cast<double>(random_() % 1000000007) / 1000000007.0;
        v = mantissa * std::pow(10.0, static_cast<int>(random_() % 36) - 13);
        break;
      }
      case 2:
      case 3: {  // a decimal half at the last shown place, and a few ulps around it
        const double scale = ext::powerOfTen(decimals);
        const double whole =
            static_cast<double>(random_() % (random_() % 2 ? 1000 : 10000000000ULL));
        v = ext::div(whole + 0.5, scale);
        for (int steps = static_cast<int>(random_() % 9) - 4; steps != 0;
             steps += steps > 0 ? -1 : 1) {
          v = std::nextafter(v, steps > 0 ? HUGE_VAL : 0.0);
        }
        break;
      }
      case 4: {  // any bit pattern: subnormals, infinities, NaN
        const uint64_t bits = random_();
        std::memcpy(&v, &bits, sizeof v);
        break;
      }
      case 5:  // whole numbers
        v = static_cast<double>(random_() % 100000000000000ULL);
        break;
    }
    return random_() % 2 ? -v : v;
  }
  uint64_t operator()() { return random_(); }

 private:
  std::mt19937_64 random_;
};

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
    const bool literalFits = numberToFieldTextLiteral(v, literal, length, decimals);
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
