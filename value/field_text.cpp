// The number-to-field-text rule: a number as exactly L characters with D decimals.
#include "value/field_text.h"

#include <cmath>
#include <cstring>

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#endif

#include "value/eight_digits.h"
#include "value/extended.h"
#include "value/powers_of_ten.h"

namespace przelicz {

namespace {

// A floating-point number whose display width is 99 is always written as overflow, as a
// number that is not finite is, whatever its value and the field's size. 99 is the widest
// display width the put rule keeps (it replaces a wider one by the width by magnitude, 10 or
// 20), so only a number put with exactly that width meets this. Integer kinds are written
// by their digits whatever their width. Both ways of the rule test it first.
constexpr uint16_t kWidthThatNeverFits = 99;

bool overflow(char* out, int length) {
  if (length > 0) std::memset(out, '*', static_cast<size_t>(length));
  return false;
}

FastFieldText outcome(bool fitted) {
  return fitted ? FastFieldText::Fitted : FastFieldText::Overflowed;
}

// The digits of n, least significant first; returns how many (at least one).
int digitsOf(uint64_t n, char (&buffer)[20]) {
  int count = 0;
  do {
    buffer[count++] = static_cast<char>('0' + n % 10);
    n /= 10;
  } while (n != 0);
  return count;
}

// Integer kinds: plain decimal digits, never rounded.
bool integerToFieldText(int64_t v, char* out, int length, int decimals) {
  const int point = decimals > 0 ? length - decimals - 1 : length;  // integer part: [0, point)
  if (point < 1) return overflow(out, length);
  const bool negative = v < 0;
  const uint64_t magnitude = negative ? 0 - static_cast<uint64_t>(v) : static_cast<uint64_t>(v);
  char digits[20];
  const int count = digitsOf(magnitude, digits);
  if (count + (negative ? 1 : 0) > point) return overflow(out, length);
  int at = point - 1;
  for (int i = 0; i < count; ++i) out[at--] = digits[i];
  if (negative) out[at--] = '-';
  if (at >= 0) std::memset(out, ' ', static_cast<size_t>(at + 1));
  if (decimals > 0) {
    out[point] = '.';
    std::memset(out + point + 1, '0', static_cast<size_t>(decimals));
  }
  return true;
}

// A double below 2^1024 has at most 309 integer digits: 35 limbs of nine.
constexpr int kMaxIntegerDigits = 324;

// The decimal digits of a whole, finite, non-negative double, least significant first;
// returns how many (at least one).
int integerDigitsOf(double whole, char (&out)[kMaxIntegerDigits]) {
  if (whole < 18446744073709551616.0) {
    uint64_t n = static_cast<uint64_t>(whole);
    int count = 0;
    do {
      out[count++] = static_cast<char>('0' + n % 10);
      n /= 10;
    } while (n != 0);
    return count;
  }
  // mantissa * 2^exponent in limbs of nine decimal digits, least significant first.
  int exponent;
  const double mantissa = std::frexp(whole, &exponent);
  uint64_t m = static_cast<uint64_t>(std::ldexp(mantissa, 53));
  exponent -= 53;
  uint32_t limbs[kMaxIntegerDigits / 9];
  int used = 0;
  while (m != 0) {
    limbs[used++] = static_cast<uint32_t>(m % 1000000000);
    m /= 1000000000;
  }
  while (exponent > 0) {
    const int shift = exponent < 28 ? exponent : 28;  // a limb times 2^28 fits 64 bits
    exponent -= shift;
    uint64_t carry = 0;
    for (int i = 0; i < used; ++i) {
      const uint64_t t = (uint64_t{limbs[i]} << shift) + carry;
      limbs[i] = static_cast<uint32_t>(t % 1000000000);
      carry = t / 1000000000;
    }
    while (carry != 0) {
      limbs[used++] = static_cast<uint32_t>(carry % 1000000000);
      carry /= 1000000000;
    }
  }
  int count = 0;
  for (int i = 0; i < used; ++i) {
    uint32_t limb = limbs[i];
    for (int j = 0; j < 9; ++j, limb /= 10) out[count++] = static_cast<char>('0' + limb % 10);
  }
  while (count > 1 && out[count - 1] == '0') --count;
  return count;
}

// One step of the decimal digits: F = F * 10 rounded to double; the digit is its integer
// part and F keeps the fraction. F * 10 is below 10, so the digit is 0 to 9.
int nextDecimalDigit(double& fraction) {
  const double t = ext::mul(fraction, 10.0);
  const int digit = static_cast<int>(t);
  fraction = t - digit;  // exact
  return digit;
}

}  // namespace

bool numberToFieldTextReference(const Value& v, char* out, int length, int decimals) {
  const int L = length;
  const int D = decimals < 0 ? 0 : decimals;
  if (L < 1 || !v.isNumeric()) return false;  // writes nothing
  if (v.isIntegerKind()) return integerToFieldText(v.asInt64(), out, L, D);

  const double x = v.asDouble();
  if (!std::isfinite(x) || v.width() == kWidthThatNeverFits) return overflow(out, L);
  // P is the position of the point; with no decimals the integer part runs to L - 1.
  const int P = D > 0 ? L - D - 1 : L;
  if (P < 1) return overflow(out, L);

  const bool negative = x < 0;
  double I;
  double F = std::modf(std::fabs(x), &I);
  int S = 0;
  bool sSet = false;

  // Integer digits, right to left. They are the exact decimal digits of I. (Taking them as
  // the integer part of 10 * frac(I / 10 + 0.01), one division at a time, gives the same
  // digits below 7 * 10^14, but from about 2 * 10^15 on it writes a wrong last digit for a
  // good part of the whole numbers, 5000000000000001 for 5000000000000002.)
  char digits[kMaxIntegerDigits];
  const int count = integerDigitsOf(I, digits);
  if (count > P) return overflow(out, L);
  int pos = P - 1;
  for (int i = 0; i < count; ++i, --pos) {
    out[pos] = digits[i];
    if (digits[i] != '0') {
      S = pos;
      sSet = true;
    }
  }
  if (pos >= 0) std::memset(out, ' ', static_cast<size_t>(pos + 1));

  // Decimals, left to right, stopping once 16 significant digits are shown; the positions
  // after the stop are settled below.
  if (D > 0) {
    for (int p = P + 1; p < L; ++p) {
      const bool sWasSet = sSet;
      const int digit = nextDecimalDigit(F);
      out[p] = static_cast<char>('0' + digit);
      if (!sSet && digit != 0) {
        S = p - 1;
        sSet = true;
      } else if (sWasSet && p >= S + 16) {
        std::memset(out + p + 1, '0', static_cast<size_t>(L - 1 - p));
        break;
      }
    }
  }

  // The first digit not shown decides the rounding. Z counts the shown positions beyond 16
  // significant digits; when there are fewer, a 4 followed by nines up to the 16th digit (the
  // last at least 2) is a half that the binary value fell just short of, and rounds up.
  int R = nextDecimalDigit(F);
  int Z = sSet ? L - S - 16 - (D > 0 ? 1 : 0) : 0;
  if (R == 4 && Z < 0) {
    bool qualifies = true;
    for (int j = 1; j <= -Z && qualifies; ++j) {
      const int digit = nextDecimalDigit(F);
      qualifies = digit >= 9 || (j == -Z && digit >= 2);
    }
    if (qualifies) R = 5;
  }
  bool roundUp = R >= 5;

  // Digits beyond the 16th significant one become 0; the last shown digit so replaced
  // decides the rounding instead.
  int p = L - 1;
  while (Z > 0) {
    if (D > 0 && p == P) {
      --p;
      continue;
    }
    if (D == 0 || p <= P + 1) roundUp = out[p] >= '5';
    out[p] = '0';
    --Z;
    --p;
  }
  if (roundUp) {
    for (;;) {
      if (p < 0) return overflow(out, L);
      if (D > 0 && p == P) {
        --p;
        continue;
      }
      if (out[p] == '9') {
        out[p] = '0';
        --p;
        continue;
      }
      if (out[p] == ' ') {
        out[p] = '1';
        S = p;
      } else {
        ++out[p];
        if (!sSet) S = p;
      }
      sSet = true;
      break;
    }
  }

  // A number that shows only zeros gets no sign.
  if (negative && sSet) {
    const int signAt = (D > 0 && S >= P) ? P - 2 : S - 1;
    if (signAt < 0) return overflow(out, L);
    out[signAt] = '-';
  }
  if (D > 0) out[P] = '.';
  return true;
}

namespace {

// Whether the fraction of scaled / 2^shift makes the shown number one higher: false for the
// caller when it lies between 0.39 and 0.51, where only the rule step by step can tell.
template <class Unsigned>
bool roundsUp(Unsigned scaled, int shift, bool& up) {
  const Unsigned one = Unsigned{1} << shift;
  const Unsigned fraction100 = (scaled & (one - 1)) * 100;
  up = fraction100 >= 51 * one;
  return up || fraction100 < 39 * one;
}

// writeDecimal for n < 10^8, 1 to 6 decimals and 9 to 16 bytes: the short fields, negative
// prices among them (usualPriceToFieldText takes the others). The text is put together in a
// register and stored in a few overlapping pieces, with no loop over digits and no count of
// them.
//
// Eight digits and the point take nine bytes, so the text fits any such field unless it
// needs a tenth byte: a sign before eight digits in a field of nine.
[[gnu::always_inline]] inline bool writeShortDecimal(uint32_t n, bool negative, char* out,
                                                     int length, int D) {
  const uint64_t digits = eightDigits(n);
  // The zeros before the first digit other than 0 become blanks, but the units digit (byte
  // 7 - D) and the decimals always show ("0.05"). A digit 1 to 9 has a bit among its low
  // four, so the bits up to the lowest one set (counting the units digit as set) cover the
  // leading zero bytes and only the low four bits of the next; bit 4 of each leading zero
  // byte is where "0" (0x30) differs from " " (0x20).
  const uint64_t stop = digits | (uint64_t{1} << (8 * (7 - D)));
  const uint64_t blanks = (stop ^ (stop - 1)) & 0x1010101010101010ULL;
  uint64_t text = digits + 0x3030303030303030ULL - blanks;
  // A number that shows only zeros gets no sign. Before eight digits the sign goes before
  // the nine bytes put together here.
  bool signBefore = false;
  if (negative && n != 0) [[unlikely]] {
    if (blanks == 0) {
      if (length == 9) return overflow(out, length);
      signBefore = true;
    } else {
      // The blank next to the first digit becomes "-".
      const uint64_t lastBlank = blanks ^ (blanks >> 8);
      text += (lastBlank >> 4) * ('-' - ' ');
    }
  }
  // The bytes before the last nine (the field has at most 16), the eight digits, then the
  // decimals once more a place to the right and the point where they were. (With D constant
  // the copy of the decimals is a single store.)
  std::memcpy(out, "        ", 8);
  std::memcpy(out + length - 9, &text, 8);
  const uint64_t decimals = text >> (8 * (8 - D));
  std::memcpy(out + length - D, &decimals, static_cast<size_t>(D));
  out[length - D - 1] = '.';
  if (signBefore) out[length - 10] = '-';
  return true;
}

// The digits of n with D decimals (and "-" before them when `sign`) as the field text, for
// every shape writeShortDecimal does not take. Out of line: the usual price takes the other.
[[gnu::noinline]] bool writeDecimal(uint64_t n, bool sign, char* out, int length, int D) {
  const int point = D > 0 ? length - D - 1 : length;
  if (point < 1) {
    return overflow(out, length);
  }
  // The digits of n, least significant first, at least D + 1 of them (n < 10^15); two at a
  // time, since each division waits for the one before.
  static constexpr char kPairs[] =
      "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
      "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
      "8081828384858687888990919293949596979899";
  char digits[20];
  int count = 0;
  while (n >= 100) {
    const unsigned pair = static_cast<unsigned>(n % 100);
    n /= 100;
    digits[count++] = kPairs[2 * pair + 1];
    digits[count++] = kPairs[2 * pair];
  }
  if (n >= 10) {
    digits[count++] = kPairs[2 * n + 1];
    digits[count++] = kPairs[2 * n];
  } else {
    digits[count++] = static_cast<char>('0' + n);
  }
  while (count <= D) digits[count++] = '0';
  const int integerCount = count - D;
  if (integerCount + (sign ? 1 : 0) > point) {
    return overflow(out, length);
  }
  int at = length - 1;
  int i = 0;
  for (; i < D; ++i) out[at--] = digits[i];
  if (D > 0) out[at--] = '.';
  for (; i < count; ++i) out[at--] = digits[i];
  if (sign) out[at--] = '-';
  if (at >= 0) std::memset(out, ' ', static_cast<size_t>(at + 1));
  return true;
}

// The shown number of units of 10^-D for the magnitude m (below 10^15 units): the integer
// part of m * 10^D, one higher when the fraction is 0.51 or more; false when the fraction
// lies between 0.39 and 0.51, where only the rule step by step can tell. Worked out from the
// exact binary value, with integer arithmetic.
[[gnu::noinline]] bool exactShownUnits(double magnitude, int D, uint64_t& n) {
  uint64_t bits;
  std::memcpy(&bits, &magnitude, sizeof bits);
  const int biased = static_cast<int>(bits >> 52);
  uint64_t mantissa = bits & ((uint64_t{1} << 52) - 1);
  int exponent;
  if (biased == 0) {
    exponent = -1074;
  } else {
    mantissa |= uint64_t{1} << 52;
    exponent = biased - 1075;
  }
  // |v| * 10^D = mantissa * 10^D * 2^exponent, below 10^15.
  const unsigned __int128 scaled =
      static_cast<unsigned __int128>(mantissa) * kIntegerPowersOfTen[D];
  bool up;
  if (exponent >= 0) {
    n = static_cast<uint64_t>(scaled << exponent);
    up = false;
  } else if (exponent < -120) {
    n = 0;  // below 2^-67 * 10^9: the fraction is far below 0.39
    up = false;
  } else if (exponent >= -56 && (scaled >> 63) == 0) {
    // The same in 64 bits, where the fraction times 100 still fits (every price does).
    const uint64_t narrow = static_cast<uint64_t>(scaled);
    n = narrow >> -exponent;
    if (!roundsUp(narrow, -exponent, up)) return false;
  } else {
    n = static_cast<uint64_t>(scaled >> -exponent);
    if (!roundsUp(scaled, -exponent, up)) return false;
  }
  n += up ? 1 : 0;
  return true;
}

// The shown number of units from the double product t = m * 10^D, for t below 2^44: there
// it lies within half an ulp, 2^-10, of the exact one, so a fraction of t below 0.38 means
// an exact fraction below 0.39 (or, when t was rounded up to a whole number, an exact
// fraction above 0.99 with an integer part one lower, which rounds up to the same number),
// and a fraction above 0.52 means one above 0.51 (or a whole number the product fell just
// short of). Either way the shown number is that of t. False for the fractions between,
// which need the exact value.
inline bool unitsOfProduct(double t, uint64_t& n) {
  const int64_t whole = static_cast<int64_t>(t);
  const double fraction = t - static_cast<double>(whole);  // exact below 2^52
  if (fraction < 0.38) [[likely]] {  // a rounded amount times 10^D mostly comes out whole
    n = static_cast<uint64_t>(whole);
    return true;
  }
  if (fraction > 0.52) {
    n = static_cast<uint64_t>(whole) + 1;
    return true;
  }
  return false;
}

// The same, for any magnitude below 10^15 units: from the double product where it tells,
// from the exact binary value for the fractions between and for products of 2^44 and more.
inline bool shownUnits(double magnitude, int D, uint64_t& n) {
  const double t = magnitude * kPowersOfTen[D];
  if (t < 0x1p44 && unitsOfProduct(t, n)) return true;
  return exactShownUnits(magnitude, D, n);
}

// numberToFieldTextFast for every shape but the usual price, which it takes first.
[[gnu::noinline]] FastFieldText otherShapesToFieldText(const Value& v, char* out, int length,
                                                       int decimals) {
  const int D = decimals < 0 ? 0 : decimals;
  if (length < 1 || !v.isNumeric()) return FastFieldText::Declined;
  if (v.isIntegerKind()) return outcome(integerToFieldText(v.asInt64(), out, length, D));
  if (D > 9 || v.width() == kWidthThatNeverFits) return FastFieldText::Declined;
  const double x = v.asDouble();
  const double magnitude = std::fabs(x);
  static constexpr double kLimit[10] = {1e14, 1e14, 1e13, 1e12, 1e11, 1e10, 1e9, 1e8, 1e7, 1e6};
  if (!(magnitude < kLimit[D])) return FastFieldText::Declined;  // also NaN and infinity

  uint64_t n;
  if (!shownUnits(magnitude, D, n)) return FastFieldText::Declined;
  if (n < 100000000 && D >= 1 && D <= 6 && length >= 9 && length <= 16) {
    return outcome(writeShortDecimal(static_cast<uint32_t>(n), x < 0, out, length, D));
  }
  return outcome(writeDecimal(n, x < 0 && n != 0, out, length, D));
}

}  // namespace

// Why numberToFieldTextFast gives numberToFieldTextReference's text, for |v| < 10^min(14, 15 - D),
// D <= 9:
// - Integer digits: the rule writes the exact digits of I.
// - Decimals: after D steps the digits shown plus the remaining F equal 10^D * frac(|v|)
//   up to the sum of the rounding errors of the steps, at most 2^-50 * (10^D - 1) / 9, below
//   1e-7. So with f the exact fraction of |v| * 10^D: f < 0.39 gives a first hidden digit of
//   3 or less (or the digits one lower followed by a 9 when f is within 1e-7 of 0), f >= 0.51
//   a first hidden digit of 5 or more (or the digits one higher followed by 0): either way
//   the shown number is floor(|v| * 10^D) rounded by f alone, and the look-ahead for a hidden
//   4 never runs.
// - At most 15 significant digits are shown, so no digit is cut at 16 and none is zeroed.
// - The carry, the sign left of the first digit (left of "0." below 1) and the overflow
//   checks then amount to writing that integer with D decimals, with "-" only when it is
//   not 0, and overflowing when digits and sign do not fit the integer part.
namespace {

// The digits of every number below 1000 in three bytes and a fourth, in the three ways the
// usual price puts a group of three integer digits: after the thousands ("007."), as the
// only group, ending with the units digit that always shows ("  7.", "  0."), and as the
// thousands before another group ("  7", and blanks for 0). The fourth byte of the groups
// that end with the units digit is the point. The first two ways share one array, and the
// thousands group says which of them follows it (an index, 0 or 1000): the choice is a load,
// not a branch, and amounts on either side of 1000 mix in a table. 16 KiB, of which a price
// pass touches the lines of the groups its amounts have.
struct ThousandsGroup {
  char digits[4];
  uint32_t unitsWay;  // where the units group of a number with these thousands is: 0 or 1000
};
struct ThreeDigitGroups {
  char unitsGroup[2000][4];  // afterThousands, then unitsOnly
  ThousandsGroup thousands[1000];
};
constexpr int kAfterThousands = 0, kUnitsOnly = 1000;

constexpr ThreeDigitGroups makeThreeDigitGroups() {
  ThreeDigitGroups g{};
  for (int i = 0; i < 1000; ++i) {
    const char digits[3] = {static_cast<char>('0' + i / 100), static_cast<char>('0' + i / 10 % 10),
                            static_cast<char>('0' + i % 10)};
    const int shown = i >= 100 ? 3 : i >= 10 ? 2 : 1;  // the units digit shows for 0 too
    for (int j = 0; j < 3; ++j) {
      g.unitsGroup[kAfterThousands + i][j] = digits[j];
      g.unitsGroup[kUnitsOnly + i][j] = j >= 3 - shown ? digits[j] : ' ';
      g.thousands[i].digits[j] = i != 0 && j >= 3 - shown ? digits[j] : ' ';
    }
    g.unitsGroup[kAfterThousands + i][3] = '.';
    g.unitsGroup[kUnitsOnly + i][3] = '.';
    g.thousands[i].digits[3] = ' ';
    g.thousands[i].unitsWay = i != 0 ? kAfterThousands : kUnitsOnly;
  }
  return g;
}

constexpr ThreeDigitGroups kThreeDigitGroups = makeThreeDigitGroups();

// The nearest whole number to t for 0 <= t < 10^8; outside, a number that is not below 10^8
// (the conversion gives the sign bit alone for a t it cannot represent, NaN included, and a
// negative number, huge as unsigned, for a t that rounds below 0). Any whole number within 1 of
// t serves the caller, whatever the rounding mode. 64 bits where the machine has them: no
// widening afterwards.
[[gnu::always_inline]] inline uint64_t nearestWhole(double t) {
#if (defined(__SSE2__) && defined(__x86_64__)) || defined(_M_X64)
  return static_cast<uint64_t>(_mm_cvtsd_si64(_mm_set_sd(t)));
#elif defined(__SSE2__)
  return static_cast<uint32_t>(_mm_cvtsd_si32(_mm_set_sd(t)));
#else
  if (!(t > -1.0 && t < 1e8)) return 100000000;
  return static_cast<uint64_t>(static_cast<int64_t>(std::nearbyint(t)));
#endif
}

// The usual price, which both numberToFieldTextFast and numberToFieldText try first: a
// floating-point number with 2 decimals in a field of 9 to 16 bytes, not negative (or so
// little below 0 that it shows as 0.00), below 10^8 hundredths, whose product by 100 lies
// within 0.38 of a whole number n (an amount ROUND left with 2 decimals is within a few ulps
// of one). Why the text is the rule's:
// - For v >= 0, t = v * 100 rounded is below 2^44, so (the argument of unitsOfProduct) the
//   shown number of hundredths is floor(t) when frac(t) < 0.38, floor(t) + 1 when above 0.52.
//   With |t - n| < 0.38, either t >= n and frac(t) = t - n < 0.38, floor(t) = n, or t < n
//   and frac(t) = 1 - (n - t) > 0.62, floor(t) + 1 = n: the shown number is n.
// - The test is of the exact difference: n is a double exactly; for n >= 1 and t within
//   [n / 2, 2n] the difference t - n is exact (Sterbenz), outside it both the exact and the
//   rounded difference are at least 1/2; for n = 0 it is t itself.
// - A value below 0 with t above -0.38 (n = 0; -0 among them) shows only zeros, 0.00, and
//   the rule gives such a number no sign; every other negative value has n negative, not
//   below 10^8 as unsigned.
// - n < 10^8 has at most six integer digits and the point and two decimals, nine bytes: it
//   fits every such field, right-aligned after blanks, the units digit always shown, which is
//   what writeShortDecimal writes (the groups above put the same bytes there).
// False, writing nothing, for every other shape. It calls nothing and needs no frame.
[[gnu::always_inline]] inline bool usualPriceToFieldText(const Value& v, char* out, int length,
                                                         int decimals) {
  // The bytes before the last nine, 0 to 7 (unsigned, so that a shorter field is many).
  const unsigned before = static_cast<unsigned>(length - 9);
  if (v.kind() != Kind::Double || decimals != 2 || before >= 8 || v.width() == kWidthThatNeverFits)
    return false;
  const double t = v.asDouble() * 100;
  const uint64_t n = nearestWhole(t);
  // (t is a number here: the conversion of NaN is not below 10^8.)
  if (n >= 100000000 || std::fabs(t - static_cast<double>(n)) >= 0.38) return false;
  // n / 100 and units / 1000 as multiply-and-shift divisions: 1374389535 / 2^37 exceeds
  // 1 / 100 by less than 2^-37, and 4294968 / 2^32 exceeds 1 / 1000 by less than 2^-32; times
  // n < 10^8 (units < 10^6) the excess stays below 1 / 100 (1 / 1000), the least distance
  // from a quotient that is not whole to the next whole number.
  const uint32_t units = static_cast<uint32_t>((n * 1374389535) >> 37);
  const uint32_t cents = static_cast<uint32_t>(n) - units * 100;
  const uint32_t thousands = static_cast<uint32_t>((uint64_t{units} * 4294968) >> 32);
  const uint32_t below = units - thousands * 1000;
  const ThreeDigitGroups& g = kThreeDigitGroups;
  char* const nine = out + before;
  // The blanks before the nine bytes (at most 7 of them), the thousands, the group of the
  // units with the point, and the two decimals (the digits of a group after its "0").
  std::memcpy(out, "        ", 8);
  std::memcpy(nine, g.thousands[thousands].digits, 4);
  std::memcpy(nine + 3, g.unitsGroup[g.thousands[thousands].unitsWay + below], 4);
  std::memcpy(nine + 7, g.unitsGroup[kAfterThousands + cents] + 1, 2);
  return true;
}

// numberToFieldText for every shape but the usual price: the fast way where it applies, the
// reference where it declines.
[[gnu::noinline]] bool otherShapesOrReference(const Value& v, char* out, int length, int decimals) {
  const FastFieldText fast = otherShapesToFieldText(v, out, length, decimals);
  if (fast != FastFieldText::Declined) [[likely]]
    return fast == FastFieldText::Fitted;
  return numberToFieldTextReference(v, out, length, decimals);
}

}  // namespace

FastFieldText numberToFieldTextFast(const Value& v, char* out, int length, int decimals) {
  if (usualPriceToFieldText(v, out, length, decimals)) [[likely]]
    return FastFieldText::Fitted;
  return otherShapesToFieldText(v, out, length, decimals);
}

// The one choice between the fast way and the reference. Every other shape goes on out of
// line, so that a price field written in a table pass costs one call.
bool numberToFieldText(const Value& v, char* out, int length, int decimals) {
  if (usualPriceToFieldText(v, out, length, decimals)) [[likely]]
    return true;
  return otherShapesOrReference(v, out, length, decimals);
}

}  // namespace przelicz
