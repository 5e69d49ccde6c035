// The floating-point steps of the price rules.
//
// Each step takes double operands, computes in the x87 extended format (64-bit significand,
// round to nearest) and rounds the result to double. A chain of steps that the rules form
// before storing (x * p * 10 in ROUND) stays in extended precision until the end, so it is
// written out with long double at the call site rather than through these helpers.
#pragma once

#include <bit>
#include <cstdint>
#include <limits>

#include "value/powers_of_ten.h"

namespace przelicz::ext {

using Extended = long double;
static_assert(std::numeric_limits<Extended>::digits == 64,
              "the price rules need long double to be the x87 80-bit format");

// a * b, a / b, a + b, a - b: formed in extended precision, then rounded to double. Rounding
// twice is intended: it is what fixes the last bit of every stored price.
inline double mulReference(double a, double b) {
  return static_cast<double>(static_cast<Extended>(a) * static_cast<Extended>(b));
}

// mulFast: the same double as mulReference, without the round trip through the x87
// registers (the slowest step of a price's chain of floating-point steps), or false, setting
// nothing, where the argument below does not hold. mul takes it where it holds.
//
// For normal a and b with significands A, B (integers in [2^52, 2^53)) the exact product
// A * B has 105 or 106 bits. Call R the bits below the double's last place (L = 52 or 53 of
// them) and H = 2^(L-1) the half of that place. The double product a * b rounds once: up
// if R > H, down if R < H, to even if R = H. The rule rounds first to 64 bits, that is R to
// a multiple R' of 2^(L-11) (to nearest, ties to even; R' = 2^L carries into the last
// place), and then R' against H. H is itself a multiple of 2^(L-11), so rounding R to that
// grid keeps its side of H: R < H gives R' <= H and R > H gives R' >= H. The two results
// differ only when R' = H but R != H, and R' = H needs the top 11 bits of R to be
// 01111111111 (R just below H) or 10000000000 (at or just above H). Outside those two
// patterns the double product is the rule's double; within them (one product in 1024 of
// random ones) the rule is followed as it stands. R lies in the low 64 bits of A * B, and
// bit 105 tells L; the shift by 41 or 42 that finds the bits is done without a branch,
// which would go either way at random.
// The argument needs every value on the double's 53-bit grid: zeros, subnormal, infinite
// and NaN operands, and results outside [2^-1021, 2^1023) (subnormal, overflowing, or so
// close to either that the exact product might lie beyond), go the rule's way too.
inline bool mulFast(double a, double b, double& product) {
  constexpr uint64_t kFraction = (uint64_t{1} << 52) - 1, kHidden = uint64_t{1} << 52;
  const uint64_t ba = std::bit_cast<uint64_t>(a), bb = std::bit_cast<uint64_t>(b);
  const double p = a * b;
  const uint64_t pe = (std::bit_cast<uint64_t>(p) >> 52) & 0x7ff;
  const bool normal = ((ba >> 52) & 0x7ff) != 0 && ((bb >> 52) & 0x7ff) != 0 && pe - 2 < 2044;
  const unsigned __int128 exact =
      static_cast<unsigned __int128>((ba & kFraction) | kHidden) * ((bb & kFraction) | kHidden);
  const unsigned length = static_cast<unsigned>(exact >> 105);         // 0 for 105 bits, 1 for 106
  const uint64_t top = static_cast<uint64_t>(exact) >> (41 + length);  // R's top 11 bits, low
  const bool nearHalf = ((top + 1) & 0x7fe) == 0x400;
  if (!normal || nearHalf) [[unlikely]]
    return false;
  product = p;
  return true;
}
inline double mul(double a, double b) {
  double product;
  if (mulFast(a, b, product)) [[likely]]
    return product;
  return mulReference(a, b);
}
inline double divReference(double a, double b) {
  return static_cast<double>(static_cast<Extended>(a) / static_cast<Extended>(b));
}
inline double addReference(double a, double b) {
  return static_cast<double>(static_cast<Extended>(a) + static_cast<Extended>(b));
}
// addFast: the same double as addReference without the x87 round trip, or false, setting
// nothing. It takes a zero a (below) and a normal a (biased exponent field ea from 1 to 2046) and
// any b whose exponent field eb lies within 10 of ea; b is not checked apart from that, so the
// route also takes a zero or subnormal b when ea <= 10 and an infinite or NaN b when ea >= 2037.
// - Both normal: with a = A * 2^e and b = B * 2^(e - g) (A, B integers below 2^53,
//   0 <= g <= 10, the larger operand named a) the exact sum is (A * 2^g +- B) * 2^(e - g), an
//   integer below 2^(54 + g) <= 2^64 times a power of two. The extended format holds it
//   exactly (its exponent range is far wider, so neither overflow nor a subnormal result
//   happens there), so the rule rounds only once, to double, as the double sum does; an
//   overflow or a subnormal result then comes out of that one rounding alike.
// - b zero or subnormal (ea <= 10): b = B * 2^-1074 and a = A * 2^(ea - 1075), so the exact
//   sum is an integer below 2^63 times 2^-1074: exact in the extended format again, one
//   rounding both ways (a + 0 is a, as a is not zero).
// - b infinite or NaN (ea >= 2037): both ways give b's infinity or b's NaN (quieted), since
//   a is finite.
// It also takes a zero a with any b (a rate of 0 % plus 1): the exact sum is b, or a zero
// whose sign both formats take alike (+0 unless both are -0), which the extended format
// holds, so the rule's one rounding to double gives b again, as the double sum does; an
// infinite or NaN b comes out as b's infinity or b's NaN (quieted) both ways.
// Everything else (a subnormal, infinite or NaN, or exponent fields further apart) declines,
// and add takes the rule's way.
inline bool addFast(double a, double b, double& sum) {
  const unsigned ea = static_cast<unsigned>(std::bit_cast<uint64_t>(a) >> 52) & 0x7ff;
  const unsigned eb = static_cast<unsigned>(std::bit_cast<uint64_t>(b) >> 52) & 0x7ff;
  if (!(ea - 1 < 2046 && ea - eb + 10 <= 20) && a != 0.0) [[unlikely]]
    return false;
  sum = a + b;
  return true;
}
inline double add(double a, double b) {
  double sum;
  if (addFast(a, b, sum)) [[likely]]
    return sum;
  return addReference(a, b);
}
inline double sub(double a, double b) {
  return static_cast<double>(static_cast<Extended>(a) - static_cast<Extended>(b));
}

// d / 10^k for 0 <= k <= 3 and an integer-valued or any other finite d whose quotient is a
// normal double: the same double as div(d, 10^k), in one double-precision division. The
// rule rounds twice (to 64 bits, then to 53), which differs from rounding once only when the
// exact quotient lies within half an extended ulp of a point halfway between two doubles:
// bits 55 to 64 of its significand would all be equal. With d = M * 2^e (M < 2^53) those bits
// lie in the fraction r / 5^k after an integer part M / 5^k of at most 51 bits, and the
// binary expansion of such a fraction never repeats a bit more than 6 times in a row (2 for
// 1/5, 4 for 1/25, 6 for 1/125).
inline double divideByPowerOfTen(double d, int k) { return d / kPowersOfTen[k]; }

// divFast: the same double as divReference for the divisors 1, 10, 100 and 1000 (a rate in
// percent, a field's decimals), or false, setting nothing. It is divideByPowerOfTen's
// argument above, which holds for every finite dividend whose quotient is a normal double;
// a dividend of magnitude 2^-1000 or more gives a quotient of at least 2^-1010, far from the
// subnormal range, and zero gives zero (with its sign) both ways. Every other divisor, a
// dividend below 2^-1000 other than zero, and an infinite or NaN dividend decline, and div
// takes the rule's way.
inline bool divFast(double a, double b, double& quotient) {
  int k;
  if (b == 100.0) {
    k = 2;
  } else if (b == 10.0) {
    k = 1;
  } else if (b == 1000.0) {
    k = 3;
  } else if (b == 1.0) {
    k = 0;
  } else {
    return false;
  }
  const double m = a < 0 ? -a : a;
  if (!(m >= 0x1p-1000 && m <= std::numeric_limits<double>::max()) && a != 0.0) [[unlikely]]
    return false;
  quotient = divideByPowerOfTen(a, k);
  return true;
}
inline double div(double a, double b) {
  double quotient;
  if (divFast(a, b, quotient)) return quotient;
  return divReference(a, b);
}

// The double 1 + 2^-52, the nudge that ROUND and INT apply before truncating.
inline constexpr double kOnePlusUlp = 1.0000000000000002;

// 10^k for k >= 0 (a negative k counts as 0): exact up to 10^15, the nearest double above
// that, infinity beyond the range of double (k > 308).
double powerOfTen(long long k);

}  // namespace przelicz::ext
