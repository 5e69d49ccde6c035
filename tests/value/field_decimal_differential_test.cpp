// The one-pass reader of numeric field text against the text-to-number rule it stands in
// for.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>

#include "value/parse_number.h"

namespace przelicz {
namespace {

// Texts of the usual field shape (blanks, a minus, digits, the point in its place, the
// decimals) and of shapes one or two bytes away from it (the bytes next to the digits, the
// blank and the minus among them), in fields of every length and 0 to 4 decimals: whatever
// the text, the value is the rule's to the last bit, and the usual shape does take the
// shorter road where it is meant to.
TEST(FieldDecimalDifferentialTest, FastReaderIsTheRuleToTheLastBit) {
  std::mt19937_64 random(7);
  const std::string alphabet(" -+.*\t0123456789x\0/:,\x10\x7f\xb0\xff", 25);
  for (int i = 0; i < 400000; ++i) {
    const uint32_t length = static_cast<uint32_t>(1 + random() % 20);
    const uint32_t decimals = static_cast<uint32_t>(random() % 5);
    std::string text(length, ' ');
    const int point =
        decimals > 0 ? static_cast<int>(length - decimals - 1) : static_cast<int>(length);
    const int digits = point < 1 ? 0 : static_cast<int>(random() % (point + 1));
    for (int at = point - digits; at < point; ++at)
      text[at] = static_cast<char>('0' + random() % 10);
    if (digits < point && random() % 3 == 0) text[point - digits - 1] = '-';
    if (decimals > 0 && point >= 0) {
      text[point] = '.';
      for (int at = point + 1; at < static_cast<int>(length); ++at) {
        text[at] = static_cast<char>('0' + random() % 10);
      }
    }
    const bool plain = random() % 4 != 0;
    if (!plain) {
      for (int changes = 1 + static_cast<int>(random() % 2); changes > 0; --changes) {
        text[random() % length] = random() % 8 == 0 ? static_cast<char>(random() % 256)
                                                    : alphabet[random() % alphabet.size()];
      }
    }

    const double expected = parseFieldDecimalStepwise(text.data(), text.size());
    double fast = 0.0;
    const bool applied = parseFieldDecimalFast(text.data(), text.size(), decimals, fast);
    if (plain && point >= 0 && decimals >= 1 && decimals <= 3 && length <= 19) {
      ASSERT_TRUE(applied) << '"' << text << "\" in N" << length << "," << decimals;
    }
    const double got = parseFieldDecimal(text.data(), text.size(), decimals);
    ASSERT_EQ(std::memcmp(&got, &expected, sizeof got), 0)
        << '"' << text << "\" in N" << length << "," << decimals << ": " << got << " instead of "
        << expected << (applied ? " (fast)" : "");
  }
}

}  // namespace
}  // namespace przelicz
