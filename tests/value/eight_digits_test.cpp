// Both SWAR digit helpers over their whole domain: every value below 10^8 taken apart by
// eightDigits is the digits counted up one at a time, and valueOfEightDigits puts those
// digits back together as the value.
#include "value/eight_digits.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

namespace przelicz {
namespace {

TEST(EightDigitsTest, EveryValueBelowTenToTheEighthBothWays) {
  uint8_t counted[8] = {};  // the digits of v, the most significant first (lowest byte)
  int failures = 0;
  for (uint32_t v = 0; v < 100000000 && failures < 10; ++v) {
    uint64_t digits;
    std::memcpy(&digits, counted, sizeof digits);
    if (eightDigits(v) != digits) {
      ++failures;
      ADD_FAILURE() << "eightDigits(" << v << ") = " << std::hex << eightDigits(v) << ", not "
                    << digits;
    }
    if (valueOfEightDigits(digits) != v) {
      ++failures;
      ADD_FAILURE() << "valueOfEightDigits of the digits of " << v << " = "
                    << valueOfEightDigits(digits);
    }
    for (int i = 7; i >= 0 && ++counted[i] == 10; --i) counted[i] = 0;
  }
}

}  // namespace
}  // namespace przelicz
