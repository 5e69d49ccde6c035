// The text-to-number rule: what VAL and the numeric field reader make of a text (parseNumber,
// and parseNumberReference, the rule as it reads), and the one-pass reader of plain numeric
// field text that gives the same value.
#include "value/parse_number.h"

#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/value.h"
#include "value/eight_digits.h"
#include "value/extended.h"

namespace przelicz {

namespace {

// Space, tab, line feed, vertical tab, form feed and carriage return: one test of a mask.
constexpr uint64_t kBlanks =
    1ULL << ' ' | 1ULL << '\t' | 1ULL << '\n' | 1ULL << '\v' | 1ULL << '\f' | 1ULL << '\r';
bool isBlank(unsigned char c) { return c <= ' ' && (kBlanks >> c & 1); }

// The largest accumulator that still takes another digit while staying within 64 bits:
// A * 10 + digit fits exactly when A is below this, or equal and the digit is 7 or less.
constexpr uint64_t kAccumulatorLimit = 922337203685477580ULL;

int clampToInt(int64_t v) { return v > INT_MAX ? INT_MAX : static_cast<int>(v); }

// The width the rule gives a number: w positions before the point (blanks and sign
// included), `decimals` = k + r, over a text of `length` bytes.
int widthOfNumber(int byMagnitude, int64_t w, int64_t decimals, size_t length, bool negative,
                  bool isZero) {
  if (byMagnitude == 20 || w > 10) return byMagnitude;
  if (decimals == 0) return clampToInt(static_cast<int64_t>(length));
  if (w == 0) return 1;
  if (negative && w == 1 && !isZero) return 2;
  return static_cast<int>(w);
}

// A text whose digits run past the range of double (hundreds of digits) leaves the rule
// dividing infinity by a power of ten, or a finite number by an infinite power: NaN, or 0
// for a value that plainly is not 0. Such a text gets the correctly rounded value instead.
double readLongDigitRun(const char* begin, const char* end) {
  std::string copy(begin, end);  // only digits, one point and a sign: strtod stops at the end
  return std::strtod(copy.c_str(), nullptr) + 0.0;
}

// The rule from byte `i` on, for the texts parseNumber does not finish itself: the number
// (sign included) began at numberStart, and the at most 18 integer digits before `i` are in
// `accumulator`. Out of line, so that the short integers that VAL nearly always reads take
// no part of its cost.
[[gnu::noinline]] ParsedNumber parseNumberFrom(const char* text, size_t length, size_t numberStart,
                                               size_t i, uint64_t accumulator) {
  const auto* s = reinterpret_cast<const unsigned char*>(text);
  // A text of blanks alone has numberStart at its end, and digits can run to the end.
  const bool hasSign = numberStart < length && (s[numberStart] == '-' || s[numberStart] == '+');
  const bool negative = hasSign && s[numberStart] == '-';
  int64_t w = static_cast<int64_t>(i);  // everything so far counts toward the width
  int64_t k = 0;                        // digits after the point
  int64_t r = 0;                        // further decimals announced after the number's end
  double wide = 0.0;                    // the accumulator once it no longer fits 64 bits
  bool overflowed = false;
  bool point = false;

  // Up to 18 digits in all cannot overflow the accumulator: the decimals of a field text are
  // read by a plain loop; the checked loop below goes on from wherever it stops.
  int digits = static_cast<int>(i - (numberStart + hasSign));
  if (digits < 18 && i < length && s[i] == '.') {
    point = true;
    for (++i; i < length && digits < 18; ++i, ++digits) {
      const unsigned digit = s[i] - '0';
      if (digit > 9) break;
      accumulator = accumulator * 10 + digit;
      ++k;
    }
  }

  for (; i < length; ++i) {
    const unsigned c = s[i];
    if (c - '0' <= 9) {
      const unsigned digit = c - '0';
      if (overflowed) {
        wide = static_cast<double>(static_cast<ext::Extended>(wide) * 10 + digit);
      } else if (accumulator < kAccumulatorLimit ||
                 (accumulator == kAccumulatorLimit && digit <= 7)) {
        accumulator = accumulator * 10 + digit;
      } else {
        overflowed = true;
        wide = static_cast<double>(static_cast<ext::Extended>(accumulator) * 10 + digit);
      }
      if (point) {
        ++k;
      } else {
        ++w;
      }
    } else if (c == '.' && !point) {
      point = true;
    } else {
      break;
    }
  }
  const size_t numberEnd = i;

  // What follows the number still shapes its width and decimals, never its value.
  if (i < length) {
    if (point) {
      r = static_cast<int64_t>(length - i);
    } else {
      size_t dotAt = i;
      while (dotAt < length && s[dotAt] != '.') ++dotAt;
      w += static_cast<int64_t>(dotAt - i);
      if (dotAt < length) r = static_cast<int64_t>(length - dotAt - 1);
    }
  }

  if (!point && !overflowed) {
    // Only a number of 19 integer digits that still fit 64 bits comes this far as an
    // integer; accumulator <= 2^63 - 1, so its negation fits as well.
    const int64_t integer = static_cast<int64_t>(negative ? 0 - accumulator : accumulator);
    return {.isDouble = false,
            .integer = integer,
            .real = static_cast<double>(integer),
            .decimals = clampToInt(r),
            .width =
                widthOfNumber(widthByMagnitudeLong(integer), w, r, length, negative, integer == 0)};
  }
  double d;
  if (overflowed) {
    d = negative ? -wide : wide;
  } else {
    const int64_t a = static_cast<int64_t>(accumulator);
    d = static_cast<double>(negative ? -a : a);
  }
  if (k > 0 && k <= 3 && std::isfinite(d)) {
    d = ext::divideByPowerOfTen(d, static_cast<int>(k));
  } else if (k > 0) {
    const double divisor = ext::powerOfTen(k);
    if (std::isinf(d) || std::isinf(divisor)) {
      d = readLongDigitRun(text + numberStart, text + numberEnd);
    } else {
      d = ext::div(d, divisor);
    }
  }
  return {.isDouble = true,
          .integer = 0,
          .real = d,
          .decimals = clampToInt(k + r),
          .width = widthOfNumber(widthByMagnitude(d), w, k + r, length, negative, d == 0.0)};
}

}  // namespace

ParsedNumber parseNumber(const char* text, size_t length) {
  const auto* s = reinterpret_cast<const unsigned char*>(text);
  size_t i = 0;
  while (i < length && isBlank(s[i])) ++i;
  const size_t numberStart = i;
  const bool negative = i < length && s[i] == '-';
  if (i < length && (s[i] == '-' || s[i] == '+')) ++i;

  // The integer digits, unchecked: up to 18 of them cannot overflow the accumulator, and a
  // longer run (rare) is read again by the checked loop of the general case.
  const size_t signEnd = i;
  uint64_t accumulator = 0;
  for (uint64_t digit; i < length && (digit = s[i] - uint64_t{'0'}) <= 9; ++i) {
    accumulator = accumulator * 10 + digit;
  }
  // Is there a point anywhere in the rest? Without one the number ends after these digits
  // with k + r = 0, and w, every byte up to the end, is the length.
  size_t dotAt = i;
  while (dotAt < length && s[dotAt] != '.') ++dotAt;
  if (dotAt == length && length <= 10) {
    // The usual rate text ("22", "7 ", "zw") or a blank field: an integer with no decimals
    // and w <= 10. A text of at most 10 bytes lies between -999 999 999 and 9 999 999 999,
    // where the width by magnitude is 10, so the width is the length.
    const int64_t integer = static_cast<int64_t>(negative ? 0 - accumulator : accumulator);
    return {.isDouble = false,
            .integer = integer,
            .real = static_cast<double>(integer),
            .decimals = 0,
            .width = static_cast<int>(length)};
  }
  // Anything else (a point, decimals announced after the number, a longer text, more than
  // 18 digits) by the whole rule, from where the digits end, or from the first digit of a
  // longer run.
  if (i - signEnd > 18) return parseNumberFrom(text, length, numberStart, signEnd, 0);
  return parseNumberFrom(text, length, numberStart, i, accumulator);
}

// The rule as it reads, one byte at a time, with none of parseNumber's shortcuts.
ParsedNumber parseNumberReference(const char* text, size_t length) {
  auto at = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
  size_t i = 0;
  while (i < length && isBlank(at(i))) ++i;
  const size_t numberStart = i;
  bool negative = false;
  if (i < length && at(i) == '-') {
    negative = true;
    ++i;
  } else if (i < length && at(i) == '+') {
    ++i;
  }
  int64_t w = static_cast<int64_t>(i), k = 0, r = 0;
  bool point = false, wide = false;
  int64_t a = 0;
  double d = 0;
  for (; i < length; ++i) {
    if (at(i) >= '0' && at(i) <= '9') {
      const int digit = at(i) - '0';
      if (wide) {
        d = static_cast<double>(static_cast<ext::Extended>(d) * 10 + digit);
      } else if (a < 922337203685477580LL || (a == 922337203685477580LL && digit <= 7)) {
        a = a * 10 + digit;
      } else {
        wide = true;
        d = static_cast<double>(static_cast<ext::Extended>(a) * 10 + digit);
      }
      if (point) {
        ++k;
      } else {
        ++w;
      }
    } else if (at(i) == '.' && !point) {
      point = true;
    } else {
      break;
    }
  }
  const size_t numberEnd = i;
  // What follows the number: up to a point it counts toward w, after one toward r.
  if (i < length) {
    if (point) {
      r = static_cast<int64_t>(length - i);
    } else {
      size_t j = i;
      for (; j < length && at(j) != '.'; ++j) ++w;
      if (j < length) r = static_cast<int64_t>(length - j - 1);
    }
  }
  if (negative) {
    a = -a;
    d = -d;
  }
  if (point && !wide) d = static_cast<double>(a);
  if (k > 0) {
    const double divisor = ext::powerOfTen(k);
    d = std::isinf(d) || std::isinf(divisor)
            ? readLongDigitRun(text + numberStart, text + numberEnd)
            : ext::div(d, divisor);
  }
  ParsedNumber p;
  p.isDouble = point || wide;
  p.integer = p.isDouble ? 0 : a;
  p.real = p.isDouble ? d : static_cast<double>(a);
  p.decimals = clampToInt(k + r);
  // The width rule written out here again, not shared with parseNumber, so that the two are
  // checked against each other.
  const int byMagnitude = p.isDouble ? widthByMagnitude(p.real) : widthByMagnitudeLong(a);
  if (byMagnitude == 20 || w > 10) {
    p.width = byMagnitude;
  } else if (k + r == 0) {
    p.width = clampToInt(static_cast<int64_t>(length));
  } else if (w == 0) {
    p.width = 1;
  } else if (negative && w == 1 && p.real != 0) {
    p.width = 2;
  } else {
    p.width = static_cast<int>(w);
  }
  return p;
}

namespace {

// The usual shape read byte by byte, in a field of any length up to 19: blanks, an optional
// minus, digits, the point in its place and 1 to 3 decimals. At most 18 digits, so the
// integer is exact.
bool readFieldDecimalBytewise(const unsigned char* p, size_t length, uint32_t decimals,
                              double& value) {
  if (decimals - 1 > 2 || length > 19 || length < decimals + 1) return false;
  const auto point = static_cast<uint32_t>(length) - decimals - 1;
  uint32_t i = 0;
  while (i < point && p[i] == ' ') ++i;
  const bool negative = i < point && p[i] == '-';
  i += negative;
  uint64_t digits = 0;
  for (; i < point; ++i) {
    const unsigned digit = p[i] - '0';
    if (digit > 9) return false;
    digits = digits * 10 + digit;
  }
  if (p[point] != '.') return false;
  for (i = point + 1; i < static_cast<uint32_t>(length); ++i) {
    const unsigned digit = p[i] - '0';
    if (digit > 9) return false;
    digits = digits * 10 + digit;
  }
  const int64_t whole = static_cast<int64_t>(digits);
  value = ext::divideByPowerOfTen(static_cast<double>(negative ? -whole : whole),
                                  static_cast<int>(decimals));
  return true;
}

}  // namespace

bool readFieldDecimalAcross(const char* text, size_t length, uint32_t decimals, double& value) {
  if (length - 8 > 8) return false;
  return field_word::withDecimals(
      decimals, [&]<uint32_t D>() { return field_word::readWordsAcross<D>(text, length, value); });
}

bool parseFieldDecimalFast(const char* text, size_t length, uint32_t decimals, double& value) {
  return readFieldDecimalWord(text, length, decimals, value) ||
         readFieldDecimalAcross(text, length, decimals, value) ||
         readFieldDecimalBytewise(reinterpret_cast<const unsigned char*>(text), length, decimals,
                                  value);
}

// Out of line, so that the inline reading of the usual field needs no stack frame.
[[gnu::noinline]] double parseFieldDecimalOtherwise(const char* text, size_t length,
                                                    uint32_t decimals) {
  double value;
  if (readFieldDecimalAcross(text, length, decimals, value)) return value;
  return readFieldDecimalBytewise(reinterpret_cast<const unsigned char*>(text), length, decimals,
                                  value)
             ? value
             : parseNumber(text, length).real;
}

}  // namespace przelicz
