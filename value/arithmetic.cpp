// *, /, + and the addition of a built-in constant.
#include "value/arithmetic.h"

#include <cmath>
#include <cstdint>
#include <string_view>

#include "core/numeric_context.h"
#include "value/argument_error.h"
#include "value/extended.h"

namespace przelicz {

namespace {

// An operand as the arithmetic sees it. Dates count as their day number and a text of one
// character as its character code; both behave as integers.
struct Operand {
  bool isNumber = false;
  bool isFloating = false;
  int64_t integer = 0;
  double real = 0.0;
  uint16_t decimals = 0;
};

// Inline: each rule reads one or two. A floating-point number is asked first; the kinds that
// count as integers share one conversion.
[[gnu::always_inline]] inline Operand operandOf(const Value& v) {
  if (v.kind() == Kind::Double) {
    return {.isNumber = true, .isFloating = true, .real = v.asDouble(), .decimals = v.decimals()};
  }
  int64_t integer;
  switch (v.kind()) {
    case Kind::Integer:
    case Kind::Long:
      integer = v.asInt64();
      break;
    case Kind::Date:
      integer = v.asDate();
      break;
    case Kind::Text:
      if (v.asText().size() != 1) return {};
      integer = static_cast<unsigned char>(v.asText()[0]);
      break;
    default:
      return {};
  }
  return {.isNumber = true, .integer = integer, .real = static_cast<double>(integer)};
}

// The decimals setting as a count of decimals a number can carry.
uint16_t decimalsOfSetting(const NumericContext& ctx) {
  const int d = ctx.decimalsSetting();
  return d < 0 ? 0 : d > UINT16_MAX ? UINT16_MAX : static_cast<uint16_t>(d);
}

uint16_t clampDecimals(int d) { return d > UINT16_MAX ? UINT16_MAX : static_cast<uint16_t>(d); }

// The zero divisor's error, out of line as the argument errors are: building its arguments
// would otherwise weigh on every division's frame.
[[gnu::noinline, gnu::cold]] Value zeroDivisorError(NumericContext& ctx, const Value& a,
                                                    const Value& b) {
  return ctx.raiseSubstitutable({.genCode = kErrZeroDiv,
                                 .subCode = 1340,
                                 .subsystem = "BASE",
                                 .operation = "/",
                                 .flags = kCanSubstitute,
                                 .args = Value::array({a, b})});
}

// An exact integer result: an integer when it fits 32 bits, otherwise a long integer.
Value integerResult(int64_t v) {
  if (v >= INT32_MIN && v <= INT32_MAX) return Value::integer(static_cast<int32_t>(v));
  return Value::longInteger(v);
}

// The numeric result rule for a whole-number result: an integer kind where it fits. It is
// not the put rule's whole-number branch (putNumber in rounding.cpp), and the two must stay
// apart: here the integer gets the width by magnitude of the integer itself, so -999999999.5
// becomes -999999999 with width 10, where the put rule measures the double before truncating
// and gives 20; and beyond 64 bits this rule takes the decimals setting, the put rule 0.
[[gnu::noinline]] Value wholeNumberResult(NumericContext& ctx, double r) {
  const double whole = std::trunc(r);
  if (whole >= -2147483648.0 && whole <= 2147483647.0) {
    return Value::integer(static_cast<int32_t>(whole));
  }
  if (whole >= -9223372036854775808.0 && whole < 9223372036854775808.0) {
    return Value::longInteger(static_cast<int64_t>(whole));
  }
  return Value::floating(r, decimalsOfSetting(ctx));
}

// The numeric result rule for the double r with decimals d (at most what a number can
// carry). Inline: with a floating-point result it is one constructor.
[[gnu::always_inline]] inline Value numericResult(NumericContext& ctx, double r, uint16_t d,
                                                  bool eitherFloating) {
  if (d == 0 && !eitherFloating) return wholeNumberResult(ctx, r);
  return Value::floating(r, d);
}

}  // namespace

// The rules for operands of every kind; the fast routes beside the choices in arithmetic.h
// take the common kinds before these are called.
Value inner::multiplyReference(NumericContext& ctx, const Value& a, const Value& b) {
  const Operand x = operandOf(a), y = operandOf(b);
  if (!x.isNumber || !y.isNumber) return raiseArgumentError(ctx, 1083, "*", a, b);
  return numericResult(ctx, ext::mul(x.real, y.real), clampDecimals(x.decimals + y.decimals),
                       x.isFloating || y.isFloating);
}

Value inner::divideReference(NumericContext& ctx, const Value& a, const Value& b) {
  const Operand x = operandOf(a), y = operandOf(b);
  if (!x.isNumber || !y.isNumber) return raiseArgumentError(ctx, 1084, "/", a, b);
  if (y.real == 0.0) return zeroDivisorError(ctx, a, b);
  return Value::floating(ext::div(x.real, y.real), decimalsOfSetting(ctx));
}

Value inner::add(NumericContext& ctx, const Value& a, const Value& b) {
  const Operand x = operandOf(a), y = operandOf(b);
  if (!x.isNumber || !y.isNumber) return raiseArgumentError(ctx, 1081, "+", a, b);
  if (!x.isFloating && !y.isFloating) {
    int64_t sum;
    if (!__builtin_add_overflow(x.integer, y.integer, &sum)) return integerResult(sum);
    return Value::floating(ext::add(x.real, y.real), 0);
  }
  return numericResult(ctx, ext::add(x.real, y.real),
                       x.decimals > y.decimals ? x.decimals : y.decimals, true);
}

Value inner::addConstantReference(NumericContext& ctx, const Value& a, int16_t n) {
  const Operand x = operandOf(a);
  if (!x.isNumber) {
    // The expression compiles a + n with n <= 0 as a subtraction of -n.
    if (n > 0) return raiseArgumentError(ctx, 1081, "+", a, Value::integer(n));
    return raiseArgumentError(ctx, 1082, "-", a, Value::integer(-n));
  }
  if (!x.isFloating) {
    int64_t sum;
    if (!__builtin_add_overflow(x.integer, int64_t{n}, &sum)) return integerResult(sum);
    return Value::floating(ext::add(x.real, n), decimalsOfSetting(ctx));
  }
  return Value::floating(ext::add(x.real, n), x.decimals);
}

}  // namespace przelicz
