// The two SWAR helpers of the numeric field text: eight decimal digits taken apart into the
// bytes of one word (the field text writer) and put together from them (the field reader).
// A test checks both over all 10^8 values.
#pragma once

#include <cstdint>

namespace przelicz {

// The eight decimal digits of v < 10^8, one to a byte as the values 0 to 9, the most
// significant in the lowest byte (first in memory), computed in a register: the number is
// split into 4-digit halves in 32-bit lanes, 2-digit quarters in 16-bit lanes and digits in
// bytes, each split a multiply-and-shift division that is exact for its range, with no
// carry between lanes:
// - v / 10^4 as v * 109951163 / 2^40: 109951163 * 10^4 is 2^40 + 2224, so the product
//   exceeds v / 10^4 by v * 2224 / (10^4 * 2^40), below 1 / 10^4 for v < 10^8 (10^8 * 2224
//   is below 2^40), while v / 10^4 lies at least 1 / 10^4 below the next whole number.
// - x / 100 as x * 10486 / 2^20 for x < 10^4, x / 10 as x * 103 / 2^10 for x < 100.
// Each split puts the quotient q in the low half of a lane and the remainder x - d * q in the
// high half: q + ((x - d * q) << s), which is (x << s) - q * ((d << s) - 1), one multiply.
inline uint64_t eightDigits(uint32_t v) {
  const uint64_t high = (uint64_t{v} * 109951163) >> 40;
  const uint64_t halves = (uint64_t{v} << 32) - high * ((uint64_t{10000} << 32) - 1);
  const uint64_t hundreds = ((halves * 10486) >> 20) & 0x0000007F0000007FULL;
  const uint64_t quarters = (halves << 16) - hundreds * ((100 << 16) - 1);
  const uint64_t tens = ((quarters * 103) >> 10) & 0x000F000F000F000FULL;
  return (quarters << 8) - tens * ((10 << 8) - 1);
}

// The value of eight digit values (0 to 9), one a byte, the first digit in the lowest byte:
// neighbouring digits are paired into 0..99, the pairs into 0..9999 and those into the
// whole, each step a multiply and a shift that keep every partial sum inside its own lane.
inline uint64_t valueOfEightDigits(uint64_t digits) {
  digits = digits * 10 + (digits >> 8);  // bytes 0, 2, 4, 6: the pairs
  const uint64_t pairs = 0x000000FF000000FFULL;
  return ((digits & pairs) * (100 + (1000000ULL << 32)) +
          ((digits >> 16) & pairs) * (1 + (10000ULL << 32))) >>
         32;
}

}  // namespace przelicz
