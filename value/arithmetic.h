// The arithmetic of the price rules: *, /, +, a + n, ROUND, INT and the put rule.
// Every floating-point step follows the extended-precision model: operations on double
// operands are carried out in long double (64-bit significand) and rounded to double where
// the rules store a result.
#pragma once

#include <cstdint>

#include "value/value.h"

namespace przelicz {

class Process;

// The put rule: a number with width `width` and decimals `decimals` (see value.h kinds).
Value putNumber(Process& proc, double v, int width, int decimals);

Value multiply(Process& proc, const Value& a, const Value& b);  // a * b
Value divide(Process& proc, const Value& a, const Value& b);    // a / b
Value add(Process& proc, const Value& a, const Value& b);       // a + b
Value addConstant(Process& proc, const Value& a, int16_t n);    // a + n (n built in)

Value ROUND(Process& proc, const Value& number, const Value& places);
Value INT(Process& proc, const Value& number);

}  // namespace przelicz
