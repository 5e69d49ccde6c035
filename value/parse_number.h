// The text-to-number rule (what VAL and the numeric field reader make of a text), and the
// one-pass reader of the plain numeric field text that gives the rule's value faster.
#pragma once

#include <cstddef>
#include <cstdint>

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

// The value of a numeric field text with `decimals` decimals: what parseNumber gives it.
// parseFieldDecimalFast takes a shorter road for the shape nearly every such field holds
// (blanks, an optional minus, digits, the point in its place and exactly `decimals` digits,
// 1 to 3 decimals, at most 19 bytes) and returns false, setting nothing, for any other text;
// parseFieldDecimalReference is the rule as it reads (parseNumberReference).
// parseFieldDecimal is the one place that chooses: the shorter road where it applies,
// parseNumber elsewhere.
bool parseFieldDecimalFast(const char* text, size_t length, uint32_t decimals, double& value);
inline double parseFieldDecimalReference(const char* text, size_t length) {
  return parseNumberReference(text, length).real;
}
double parseFieldDecimal(const char* text, size_t length, uint32_t decimals);

}  // namespace przelicz
