// The arithmetic of the price rules: *, /, +, a + n, ROUND, INT and the put rule.
// Every floating-point step follows the extended-precision model: operations on double
// operands are carried out in long double (64-bit significand) and rounded to double where
// the rules store a result.
#pragma once

#include <bit>
#include <cstdint>
#include <source_location>

#include "core/numeric_context.h"
#include "core/value.h"
#include "value/decimal_rounding.h"
#include "value/extended.h"

namespace przelicz {

// The put rule: `v` with display width `width` (outside 1..99: the width by magnitude) and
// `decimals` (negative: the decimals setting). With decimals a floating-point number;
// without, v truncated toward zero as an integer, or a long integer, or (beyond 64 bits)
// floating-point with 0 decimals. Never raises.
Value putNumber(NumericContext& ctx, double v, int width, int decimals);

// Operands are numbers; a date counts as its day number, a one-character text as its
// character code. Any other operand raises the argument error (general code 1, "BASE",
// substitutable, both operands as ARGS) and the handler's substitute is the result:
// subcode 1083 "*", 1084 "/", 1081 "+".
//
// Each operation comes twice: as a routine calls it, with the statement's `where` recorded in
// the innermost call frame first (call_frames.h), and as `inner::`, for the layers.
namespace inner {

// a * b: the product rounded to double, decimals da + db, by the numeric result rule.
inline Value multiply(NumericContext& ctx, const Value& a, const Value& b);
// a / b: the quotient rounded to double, floating-point with the decimals setting. A zero
// divisor raises general code 5, subcode 1340, "/", substitutable; the substitute is the result.
inline Value divide(NumericContext& ctx, const Value& a, const Value& b);
// a + b: exact for two integer kinds (a double with 0 decimals on 64-bit overflow), otherwise
// the sum rounded to double with the larger decimals, by the numeric result rule.
Value add(NumericContext& ctx, const Value& a, const Value& b);
// a + n for a constant n built into the expression: exact for an integer kind (a double
// with the decimals setting on 64-bit overflow); a floating-point a keeps its decimals. A
// non-number raises 1081 "+" for n > 0, or 1082 "-" with -n as the argument for n <= 0.
inline Value addConstant(NumericContext& ctx, const Value& a, int16_t n);

// ROUND(number, places): half away from zero in decimal, by the steps that fix the prices
// (a double a few ulps below a half still rounds up). places is truncated to an integer. An
// integer kind with 0 places comes back unchanged; otherwise the result is put with the
// width by magnitude and max(places, 0) decimals. Non-numbers raise 1094 "ROUND".
inline Value ROUND(NumericContext& ctx, const Value& number, const Value& places);
// INT(number): an integer kind unchanged; a floating-point number nudged by 1 + 2^-52,
// truncated toward zero and put with its display width and 0 decimals. A non-number raises
// 1090 "INT".
Value INT(NumericContext& ctx, const Value& number);

// multiply, divide, addConstant and ROUND (inline, below) each choose between a fast route
// for the kinds a table pass computes with and the rule for every kind (value/README.md).
//
// The references: the rules as they read, for operands of every kind, out of line
// (arithmetic.cpp, rounding.cpp).
Value multiplyReference(NumericContext& ctx, const Value& a, const Value& b);
Value divideReference(NumericContext& ctx, const Value& a, const Value& b);
Value addConstantReference(NumericContext& ctx, const Value& a, int16_t n);
Value ROUNDReference(NumericContext& ctx, const Value& number, const Value& places);

// What a fast route gives: a floating-point number with the width by magnitude.
struct FloatingResult {
  double value;
  uint16_t decimals;
};

// The fast routes, inline: each takes operands of one or two kinds, or returns false,
// setting nothing, and the reference decides. Where a route takes, its result is the
// reference's, kind, width, decimals and the double's bits; the argument is beside each.
//
// Two floating-point numbers. The reference reads both as themselves (an operand of another
// kind would be converted), and with a floating-point operand the result rule gives a
// floating-point number with the width by magnitude, ext::mul of the two and the sum of the
// decimals, limited to what a number carries. ext::mul is ext::mulFast wherever that takes,
// so this route takes where ext::mulFast does and gives the same double.
[[gnu::always_inline]] inline bool multiplyFast(const Value& a, const Value& b,
                                                FloatingResult& product) {
  if (a.kind() != Kind::Double || b.kind() != Kind::Double) return false;
  double p;
  if (!ext::mulFast(a.asDouble(), b.asDouble(), p)) [[unlikely]]
    return false;
  const unsigned d = unsigned{a.decimals()} + b.decimals();
  product = {p, static_cast<uint16_t>(d > UINT16_MAX ? UINT16_MAX : d)};
  return true;
}

// A number of an integer kind or a floating-point number divided by an integer 1, 10, 100 or
// 1000 (a rate in percent, a field's decimals). The reference reads the divisor as the double
// 10^k, which is not zero, so no error is raised, and the dividend as its double (an integer
// converted, as here); the quotient is ext::div of the two, floating-point with the decimals
// setting and the width by magnitude (a setting outside 0 to 65535, which the reference
// limits, declines). For these divisors ext::div is ext::divideByPowerOfTen wherever the
// dividend is zero or finite and of magnitude 2^-1000 or more (the biased exponent field
// from 23 to 2046): a whole number other than zero is at least 1 and below 2^64, and a
// floating-point dividend is checked. The rest declines.
[[gnu::always_inline]] inline bool divideFast(const NumericContext& ctx, const Value& a,
                                              const Value& b, FloatingResult& quotient) {
  if (b.kind() != Kind::Integer) return false;
  const int64_t divisor = b.asInt64();
  int k;
  if (divisor == 100) {
    k = 2;
  } else if (divisor == 10) {
    k = 1;
  } else if (divisor == 1000) {
    k = 3;
  } else if (divisor == 1) {
    k = 0;
  } else {
    return false;
  }
  double dividend;
  if (a.kind() == Kind::Double) {
    dividend = a.asDouble();
    const unsigned e = static_cast<unsigned>(std::bit_cast<uint64_t>(dividend) >> 52) & 0x7ff;
    if (e - 23 >= 2024 && dividend != 0.0) [[unlikely]]
      return false;
  } else if (a.isIntegerKind()) {
    dividend = static_cast<double>(a.asInt64());
  } else {
    return false;
  }
  const int setting = ctx.decimalsSetting();
  if (static_cast<unsigned>(setting) > UINT16_MAX) [[unlikely]]
    return false;
  quotient = {ext::divideByPowerOfTen(dividend, k), static_cast<uint16_t>(setting)};
  return true;
}

// A floating-point number plus a constant. The reference gives a floating-point number with
// a's decimals and the width by magnitude, ext::add(a, n); ext::add is ext::addFast wherever
// that takes, so this route takes where ext::addFast does.
[[gnu::always_inline]] inline bool addConstantFast(const Value& a, int16_t n, FloatingResult& sum) {
  if (a.kind() != Kind::Double) return false;
  double s;
  if (!ext::addFast(a.asDouble(), n, s)) [[unlikely]]
    return false;
  sum = {s, a.decimals()};
  return true;
}

// A floating-point number to 1, 2 or 3 places given as an integer (every price). The
// reference finds both numeric, the places within 32 bits and positive, and gives
// roundDecimal(x, n) as a floating-point number with n decimals and the width by magnitude;
// roundDecimal is roundDecimalFast wherever that takes, so this route takes where it does.
[[gnu::always_inline]] inline bool ROUNDFast(const Value& number, const Value& places,
                                             FloatingResult& rounded) {
  if (number.kind() != Kind::Double || places.kind() != Kind::Integer) return false;
  const int64_t n = places.asInt64();
  double r;
  if (n < 1 || n > 3 || !roundDecimalFast(number.asDouble(), static_cast<int32_t>(n), r)) {
    return false;
  }
  rounded = {r, static_cast<uint16_t>(n)};
  return true;
}

// The choices, inline so that a table pass's common case makes no call.
[[gnu::always_inline]] inline Value multiply(NumericContext& ctx, const Value& a, const Value& b) {
  FloatingResult r;
  if (multiplyFast(a, b, r)) [[likely]]
    return Value::floating(r.value, r.decimals);
  return multiplyReference(ctx, a, b);
}
[[gnu::always_inline]] inline Value divide(NumericContext& ctx, const Value& a, const Value& b) {
  FloatingResult r;
  if (divideFast(ctx, a, b, r)) [[likely]]
    return Value::floating(r.value, r.decimals);
  return divideReference(ctx, a, b);
}
[[gnu::always_inline]] inline Value addConstant(NumericContext& ctx, const Value& a, int16_t n) {
  FloatingResult r;
  if (addConstantFast(a, n, r)) [[likely]]
    return Value::floating(r.value, r.decimals);
  return addConstantReference(ctx, a, n);
}
[[gnu::always_inline]] inline Value ROUND(NumericContext& ctx, const Value& number,
                                          const Value& places) {
  FloatingResult r;
  if (ROUNDFast(number, places, r)) [[likely]]
    return Value::floating(r.value, r.decimals);
  return ROUNDReference(ctx, number, places);
}

}  // namespace inner

// Inline: the passes call these once or twice per record, and the line is one store. The
// four with fast routes are always inline, so that the common case makes no call.
[[gnu::always_inline]] inline Value multiply(
    NumericContext& ctx, const Value& a, const Value& b,
    std::source_location where = std::source_location::current()) {
  ctx.markLine(where);
  return inner::multiply(ctx, a, b);
}
[[gnu::always_inline]] inline Value divide(
    NumericContext& ctx, const Value& a, const Value& b,
    std::source_location where = std::source_location::current()) {
  ctx.markLine(where);
  return inner::divide(ctx, a, b);
}
inline Value add(NumericContext& ctx, const Value& a, const Value& b,
                 std::source_location where = std::source_location::current()) {
  ctx.markLine(where);
  return inner::add(ctx, a, b);
}
[[gnu::always_inline]] inline Value addConstant(
    NumericContext& ctx, const Value& a, int16_t n,
    std::source_location where = std::source_location::current()) {
  ctx.markLine(where);
  return inner::addConstant(ctx, a, n);
}
[[gnu::always_inline]] inline Value ROUND(
    NumericContext& ctx, const Value& number, const Value& places,
    std::source_location where = std::source_location::current()) {
  ctx.markLine(where);
  return inner::ROUND(ctx, number, places);
}
inline Value INT(NumericContext& ctx, const Value& number,
                 std::source_location where = std::source_location::current()) {
  ctx.markLine(where);
  return inner::INT(ctx, number);
}

}  // namespace przelicz
