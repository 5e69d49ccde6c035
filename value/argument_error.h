// The argument error that the numeric operations raise for operands of the wrong kind.
#pragma once

#include <string_view>

#include "core/value.h"

namespace przelicz {

class NumericContext;

// Raises general code 1 ("Argument error"), subsystem "BASE", with `subCode`, `operation` and
// the operands as ARGS, substitutable. Returns the handler's substitute, which becomes the
// operation's result. BREAK and the quit request propagate from the handler.
Value raiseArgumentError(NumericContext& ctx, int subCode, std::string_view operation,
                         ValueArray operands);
// The same for the two operands of a binary operation. Out of line and cold: the operations
// that call it run once or more per record of a table pass, and building the operands' array
// where they are would weigh on every call.
[[gnu::cold, gnu::noinline]] Value raiseArgumentError(NumericContext& ctx, int subCode,
                                                      std::string_view operation, const Value& a,
                                                      const Value& b);

}  // namespace przelicz
