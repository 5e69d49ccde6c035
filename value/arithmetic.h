// The arithmetic of the price rules: *, /, +, a + n, ROUND, INT and the put rule.
// Every floating-point step follows the extended-precision model: operations on double
// operands are carried out in long double (64-bit significand) and rounded to double where
// the rules store a result.
#pragma once

#include <cstdint>
#include <source_location>

#include "core/numeric_context.h"
#include "core/value.h"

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
Value multiply(NumericContext& ctx, const Value& a, const Value& b);
// a / b: the quotient rounded to double, floating-point with the decimals setting. A zero
// divisor raises general code 5, subcode 1340, "/", substitutable; the substitute is the result.
Value divide(NumericContext& ctx, const Value& a, const Value& b);
// a + b: exact for two integer kinds (a double with 0 decimals on 64-bit overflow), otherwise
// the sum rounded to double with the larger decimals, by the numeric result rule.
Value add(NumericContext& ctx, const Value& a, const Value& b);
// a + n for a constant n built into the expression: exact for an integer kind (a double
// with the decimals setting on 64-bit overflow); a floating-point a keeps its decimals. A
// non-number raises 1081 "+" for n > 0, or 1082 "-" with -n as the argument for n <= 0.
Value addConstant(NumericContext& ctx, const Value& a, int16_t n);

// ROUND(number, places): half away from zero in decimal, by the steps that fix the prices
// (a double a few ulps below a half still rounds up). places is truncated to an integer. An
// integer kind with 0 places comes back unchanged; otherwise the result is put with the
// width by magnitude and max(places, 0) decimals. Non-numbers raise 1094 "ROUND".
Value ROUND(NumericContext& ctx, const Value& number, const Value& places);
// INT(number): an integer kind unchanged; a floating-point number nudged by 1 + 2^-52,
// truncated toward zero and put with its display width and 0 decimals. A non-number raises
// 1090 "INT".
Value INT(NumericContext& ctx, const Value& number);

}  // namespace inner

// Inline: the passes call these once or twice per record, and the line is one store.
inline Value multiply(NumericContext& ctx, const Value& a, const Value& b,
                      std::source_location where = std::source_location::current()) {
  ctx.markLine(where);
  return inner::multiply(ctx, a, b);
}
inline Value divide(NumericContext& ctx, const Value& a, const Value& b,
                    std::source_location where = std::source_location::current()) {
  ctx.markLine(where);
  return inner::divide(ctx, a, b);
}
inline Value add(NumericContext& ctx, const Value& a, const Value& b,
                 std::source_location where = std::source_location::current()) {
  ctx.markLine(where);
  return inner::add(ctx, a, b);
}
inline Value addConstant(NumericContext& ctx, const Value& a, int16_t n,
                         std::source_location where = std::source_location::current()) {
  ctx.markLine(where);
  return inner::addConstant(ctx, a, n);
}
inline Value ROUND(NumericContext& ctx, const Value& number, const Value& places,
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
