// The argument error that the numeric operations raise for operands of the wrong kind.
#pragma once

#include <string_view>

#include "value/value.h"

namespace przelicz {

class NumericContext;

// Raises general code 1 ("Argument error"), subsystem "BASE", with `subCode`, `operation` and
// the operands as ARGS, substitutable. Returns the handler's substitute, which becomes the
// operation's result. BREAK and the quit request propagate from the handler.
Value raiseArgumentError(NumericContext& ctx, int subCode, std::string_view operation,
                         ValueArray operands);

}  // namespace przelicz
