/*
 * Both overloads end in one raise through the numeric context: the two-operand form packs its
 * operands and hands them to the array form, which returns whatever the context gives back.
 */
#include "value/argument_error.h"

#include "core/numeric_context.h"

namespace przelicz {

Value raiseArgumentError(NumericContext& ctx, int subCode, std::string_view operation,
                         ValueArray operands) {
  // The by-value array is moved into ARGS, so operands must not be read afterwards.
  return ctx.raiseSubstitutable({.genCode = kErrArg,
                                 .subCode = subCode,
                                 .subsystem = "BASE",
                                 .operation = operation,
                                 .flags = kCanSubstitute,
                                 .args = Value::array(std::move(operands))});
}

Value raiseArgumentError(NumericContext& ctx, int subCode, std::string_view operation,
                         const Value& a, const Value& b) {
  // Left operand first: ARGS keeps the order of the expression.
  return raiseArgumentError(ctx, subCode, operation, ValueArray{a, b});
}

}  // namespace przelicz
