// VAL and STR: the text-to-number rule (parse_number.h) and the number-to-field-text rule
// (field_text.h) as the functions programs call.
#pragma once

#include <source_location>

#include "core/numeric_context.h"
#include "core/value.h"

namespace przelicz {

// Each comes twice, as the arithmetic does (arithmetic.h): with the routine's `where`, and as
// `inner::` for the layers.
namespace inner {

// VAL(text): the number the text begins with. An integer takes the text's length as its
// width (10 for the empty text); a double is put with the rule's width and decimals. Raises
// argument error 1098 "VAL" for a non-text; the handler's substitute is then the result.
Value VAL(NumericContext& ctx, const Value& text);

// STR(number [, width [, decimals]]): a NIL `width` or `decimals` counts as not passed. The
// number's field text at its display width (at most 90) and decimals, or at the width and
// decimals asked for; asterisks when it does not fit. Width and decimals arguments are
// limited to 65535. Raises argument error 1099 "STR" for wrong kinds (substitute returned).
Value STR(NumericContext& ctx, const Value& number, const Value& width = Value(),
          const Value& decimals = Value());

}  // namespace inner

inline Value VAL(NumericContext& ctx, const Value& text,
                 std::source_location where = std::source_location::current()) {
  ctx.markLine(where);
  return inner::VAL(ctx, text);
}
inline Value STR(NumericContext& ctx, const Value& number,
                 std::source_location where = std::source_location::current()) {
  ctx.markLine(where);
  return inner::STR(ctx, number);
}
inline Value STR(NumericContext& ctx, const Value& number, const Value& width,
                 std::source_location where = std::source_location::current()) {
  ctx.markLine(where);
  return inner::STR(ctx, number, width);
}
inline Value STR(NumericContext& ctx, const Value& number, const Value& width,
                 const Value& decimals,
                 std::source_location where = std::source_location::current()) {
  ctx.markLine(where);
  return inner::STR(ctx, number, width, decimals);
}

}  // namespace przelicz
