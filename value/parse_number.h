// The text-to-number rule (what VAL and the numeric field reader make of a text), and the
// one-pass reader of the plain numeric field text that gives the rule's value faster.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "value/eight_digits.h"

namespace przelicz {

// What the text-to-number rule yields for a text of `length` bytes (any bytes at all).
struct ParsedNumber {
  bool isDouble = false;  // otherwise a 64-bit integer in `integer`
  int64_t integer = 0;
  double real = 0.0;  // the value as a double, for both kinds
  int decimals = 0;   // digits after the point plus those announced after the number's end
  int width = 0;
};
// Reads the number a text begins with (leading white space and one sign allowed); a text
// without one reads as the integer 0. One pass, no allocation (except for texts of hundreds
// of digits). Never fails and reads nothing outside text[0, length).
ParsedNumber parseNumber(const char* text, size_t length);
// The same rule as it reads, one byte at a time with none of parseNumber's shortcuts: the
// reference parseNumber is held against. Same contract.
ParsedNumber parseNumberReference(const char* text, size_t length);

// The integer parseNumber gives a short text that holds no point: VAL reads a rate ("22",
// "7 ", "zw") or a count this way. Takes texts of 1 to 9 bytes with no point anywhere and no
// blank but the space before the number, and returns false, setting nothing, for any other.
//
// Why it is the rule's value: with no point in a text of at most 10 bytes parseNumber takes
// its first road, the integer of the digits after the blanks and the sign (0 without any),
// negated for a minus; what follows the digits plays no part. Here the spaces are skipped
// (a tab, line feed, vertical tab, form feed or carriage return where the number would begin
// is a blank this leaves to the rule), the sign is read and the at most 9 digits, below
// 10^9, are gathered as parseNumber gathers them, and fit 32 bits either sign. The rest of
// the text is only searched for a point.
inline bool parseShortIntegerFast(const char* text, size_t length, int32_t& value) {
  if (length - 1 > 8) return false;
  const auto* s = reinterpret_cast<const unsigned char*>(text);
  const unsigned char* const end = s + length;
  bool negative = false;
  if (*s - unsigned{'0'} > 9) {  // not the usual digit first: spaces, a sign, or no number
    while (*s == ' ') {
      if (++s == end) {
        value = 0;
        return true;
      }
    }
    if (*s - unsigned{'\t'} <= '\r' - '\t') return false;
    negative = *s == '-';
    if (negative || *s == '+') ++s;
  }
  uint32_t digits = 0;
  for (unsigned digit; s != end && (digit = *s - unsigned{'0'}) <= 9; ++s) {
    digits = digits * 10 + digit;
  }
  for (; s != end; ++s) {
    if (*s == '.') return false;
  }
  value = negative ? -static_cast<int32_t>(digits) : static_cast<int32_t>(digits);
  return true;
}

// The value of a numeric field text with `decimals` decimals: what parseNumber gives it.
// parseFieldDecimalFast takes a shorter road for the shape nearly every such field holds
// (blanks, an optional minus, digits, the point in its place and exactly `decimals` digits,
// 1 to 3 decimals, at most 19 bytes) and returns false, setting nothing, for any other text;
// parseFieldDecimalReference is the rule as it reads (parseNumberReference).
// parseFieldDecimal is the one place that chooses: the shorter road where it applies,
// parseNumber elsewhere. Its usual case, readFieldDecimalWord, is inline: a table pass reads
// a numeric field once or twice per record.
bool parseFieldDecimalFast(const char* text, size_t length, uint32_t decimals, double& value);
inline double parseFieldDecimalReference(const char* text, size_t length) {
  return parseNumberReference(text, length).real;
}
inline double parseFieldDecimal(const char* text, size_t length, uint32_t decimals);

namespace field_word {

inline constexpr uint64_t kEachByte = 0x0101010101010101ULL;
inline constexpr uint64_t kBlanks = kEachByte * ' ';
inline constexpr uint64_t kTopBits = kEachByte * 0x80;

// Of a field of 8 to 16 bytes (the index), the bytes of its first eight that come before its
// last eight.
constexpr std::array<uint64_t, 17> beforeLastEight() {
  std::array<uint64_t, 17> masks{};
  for (uint32_t length = 9; length < 16; ++length) {
    masks[length] = (uint64_t{1} << (8 * (length - 8))) - 1;
  }
  masks[16] = ~uint64_t{0};
  return masks;
}
inline constexpr std::array<uint64_t, 17> kBeforeLastEight = beforeLastEight();

// The constants of the last eight bytes for a field of D decimals (1 to 3), the point
// standing in byte 7 - D of the word (the field's first byte lowest):
// - kToValues: xor'ed in, turns each digit into its value and the point into 0;
// - kPointBit: the lowest bit of the point's byte;
// - kOverNine: added to the values, sets the top bit of every byte above 9, and of the
//   point's byte above 0;
// - kBeforePoint: the bytes before the point.
template <uint32_t D>
struct Point {
  static constexpr uint32_t kShift = 8 * (7 - D);
  static constexpr uint64_t kToValues = (kEachByte * '0') ^ (uint64_t{'0' ^ '.'} << kShift);
  static constexpr uint64_t kPointBit = uint64_t{1} << kShift;
  static constexpr uint64_t kOverNine = kEachByte * 0x76 + (uint64_t{0x7F - 0x76} << kShift);
  static constexpr uint64_t kBeforePoint = kPointBit - 1;
  static constexpr double kDivisor = D == 1 ? 10.0 : D == 2 ? 100.0 : 1000.0;
};

template <uint32_t D>
uint64_t overNine(uint64_t values) {
  return (values | (values + Point<D>::kOverNine)) & kTopBits;
}

// readFieldDecimalAcross (below) for D decimals, once the field's length is known to be 8 to
// 16: the last eight bytes are digits and the point alone, and the bytes before them, the
// head, are blanks, a minus or none, and digits, not blanks alone.
template <uint32_t D>
bool readWordsAcross(const char* text, size_t length, double& value) {
  using P = Point<D>;
  uint64_t first8, last8;
  std::memcpy(&first8, text, 8);
  std::memcpy(&last8, text + length - 8, 8);
  const uint64_t inHead = kBeforeLastEight[length];
  if (((first8 ^ kBlanks) & inHead) == 0) return false;
  uint64_t values = last8 ^ P::kToValues;
  if (overNine<D>(values) != 0) return false;
  values += (values & P::kBeforePoint) * 255;
  // The head is the first length - 8 bytes (1 to 8) of first8, and holds something other than
  // blanks: `first` is 8 x the first such byte.
  const auto first = static_cast<uint32_t>(__builtin_ctzll((first8 ^ kBlanks) & inHead)) & ~7u;
  uint64_t head = ((first8 ^ (kEachByte * '0')) & inHead) >> first << first;
  constexpr uint64_t kOverNineInHead = kEachByte * 0x76;
  bool negative = false;
  if (((head | (head + kOverNineInHead)) & kTopBits) != 0) {
    if (((first8 >> first) & 0xFF) != '-') return false;
    head ^= uint64_t{'-' ^ '0'} << first;
    if (((head | (head + kOverNineInHead)) & kTopBits) != 0) return false;
    negative = true;
  }
  // The head's digits moved to the top of the word are its value's units, tens, ...
  const uint64_t high = valueOfEightDigits(head << (64 - 8 * (length - 8)));
  const auto whole = static_cast<int64_t>(high * 10000000 + valueOfEightDigits(values));
  value = static_cast<double>(negative ? -whole : whole) / P::kDivisor;
  return true;
}

// readFieldDecimalWord (below) for D decimals, once the field's length is known to be 8 to 16.
template <uint32_t D>
[[gnu::always_inline]] inline bool readWord(const char* text, size_t length, double& value) {
  using P = Point<D>;
  uint64_t first8, last8;
  std::memcpy(&first8, text, 8);
  std::memcpy(&last8, text + length - 8, 8);
  if (((first8 ^ kBlanks) & kBeforeLastEight[length]) != 0) return false;
  const auto first = static_cast<uint32_t>(__builtin_ctzll((last8 ^ kBlanks) | P::kPointBit)) & ~7u;
  uint64_t values = (last8 ^ P::kToValues) >> first << first;
  bool negative = false;
  if (overNine<D>(values) != 0) {
    if (((last8 >> first) & 0xFF) != '-') return false;
    values ^= uint64_t{'-' ^ '0'} << first;
    if (overNine<D>(values) != 0) return false;
    negative = true;
  }
  values += (values & P::kBeforePoint) * 255;
  const auto whole = static_cast<int64_t>(valueOfEightDigits(values));
  value = static_cast<double>(negative ? -whole : whole) / P::kDivisor;
  return true;
}

// read.template operator()<D>() for D = decimals, 1 to 3 (2, a price's, asked first); false
// for any other count of decimals.
template <class Reader>
[[gnu::always_inline]] inline bool withDecimals(uint32_t decimals, Reader&& read) {
  switch (decimals) {
    case 2:
      return read.template operator()<2>();
    case 1:
      return read.template operator()<1>();
    case 3:
      return read.template operator()<3>();
    default:
      return false;
  }
}

}  // namespace field_word

// The usual field in two loads: blanks, an optional minus, digits, the point in its place and
// exactly `decimals` (1 to 3) digits, in a field of 8 to 16 bytes (so at most 15 digits),
// the number within the last eight bytes (readFieldDecimalWord) or beginning before them
// (readFieldDecimalAcross). Each returns false, setting nothing, for any other text or field.
//
// Why the value is the rule's: the text is blanks (spaces), a minus or none, a run of digits,
// the point and the decimals to the field's end. The rule skips the blanks, takes the minus,
// gathers the at most 15 digits (either side of the point) into an integer below 10^15,
// negates it as an integer (so "-0.00" is +0) and converts it to double, exactly (below
// 2^53), then divides once by 10^decimals (ext::div of a whole number by 10, 100 or 1000: one
// double division, as divFast argues). This does the same with the integer of the digits.
//
// Why exactly that shape passes: the first and the last eight bytes are loaded. When the
// bytes before the last eight are blanks (a price below 10^7 in N10,2, say), the number lies
// in the last eight. There `first` is 8 x the first byte that is not a blank, at most the
// point's byte (its bit is forced in), and the bytes below it are blanks, cleared to zero.
// Xor'ing kToValues gives each digit its value and the point 0; every other byte, a blank
// among the digits included, becomes something else: above 9, or above 0 in the point's
// byte. overNine marks exactly those: the lowest such byte gets no carry from below (bytes up
// to 9, and 0 at the point, stay under 0x80 when kOverNine is added), so its top bit is set,
// and a byte of 0x80 or more is marked by itself. With no mark the text is blanks, digits,
// the point, digits. With marks, the shape may still hold with a minus in the first byte:
// the minus is turned into a zero (its value 0x1D, xor 0x1D) and the word is checked again; a
// minus in the point's byte becomes 0x1E there and fails. The bytes before the point then
// move one byte up over it, the point's 0 vanishing (they are whole bytes of 0 to 9 in
// separate lanes: adding 255 times them is shifting them up), and the eight digit values, a
// leading zero first, give the integer (valueOfEightDigits).
// readFieldDecimalAcross reads the same shape where the number begins before the last eight
// bytes (and declines where it does not): the last eight must then pass the same check with
// no blank or minus in them, and the bytes before them the same check without a point; their
// digits are the integer's upper part, times 10^7. parseFieldDecimal tries it out of line,
// after readFieldDecimalWord.
[[gnu::always_inline]] inline bool readFieldDecimalWord(const char* text, size_t length,
                                                        uint32_t decimals, double& value) {
  if (length - 8 > 8) return false;
  return field_word::withDecimals(
      decimals, [&]<uint32_t D>() { return field_word::readWord<D>(text, length, value); });
}

bool readFieldDecimalAcross(const char* text, size_t length, uint32_t decimals, double& value);

// parseFieldDecimal for every text readFieldDecimalWord does not read.
double parseFieldDecimalOtherwise(const char* text, size_t length, uint32_t decimals);

inline double parseFieldDecimal(const char* text, size_t length, uint32_t decimals) {
  double value;
  if (readFieldDecimalWord(text, length, decimals, value)) [[likely]]
    return value;
  return parseFieldDecimalOtherwise(text, length, decimals);
}

}  // namespace przelicz
