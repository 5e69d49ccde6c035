// VAL and STR: the text-to-number and number-to-field-text rules as the routines call them.
#include "value/numeric_text.h"

#include <cstdint>
#include <string>

#include "value/argument_error.h"
#include "value/arithmetic.h"
#include "value/field_text.h"
#include "value/parse_number.h"

namespace przelicz {

namespace {

uint16_t clampWidth(size_t w) { return w > UINT16_MAX ? UINT16_MAX : static_cast<uint16_t>(w); }

// Width and decimals arguments of STR, truncated toward zero. Beyond the range a display
// width or a count of decimals can have they would only ask for an absurd allocation.
int64_t sizeArgument(const Value& v) {
  const int64_t n = v.asInt64();
  return n > UINT16_MAX ? UINT16_MAX : n < -UINT16_MAX ? -UINT16_MAX : n;
}

// Out of line, so that VAL of a text, once per record of a table pass, keeps a small frame.
[[gnu::noinline, gnu::cold]] Value valOfNonText(NumericContext& ctx, const Value& notText) {
  return raiseArgumentError(ctx, 1098, "VAL", {notText});
}

// VAL of every text parseShortIntegerFast does not read: out of line, so that VAL of a short
// integer text needs no stack frame.
[[gnu::noinline]] Value valOfText(NumericContext& ctx, const std::string& s) {
  const ParsedNumber parsed = parseNumber(s.data(), s.size());
  if (!parsed.isDouble) {
    // An integer takes the length of the whole text as its width.
    const uint16_t width = s.empty() ? 0 : clampWidth(s.size());
    if (parsed.integer >= INT32_MIN && parsed.integer <= INT32_MAX) {
      return Value::integer(static_cast<int32_t>(parsed.integer), width);
    }
    return Value::longInteger(parsed.integer, width);
  }
  return putNumber(ctx, parsed.real, parsed.width, parsed.decimals);
}

}  // namespace

Value inner::VAL(NumericContext& ctx, const Value& text) {
  if (!text.isText()) return valOfNonText(ctx, text);
  const std::string& s = text.asText();
  // The short integer text: its length is its width, 1 to 9.
  int32_t integer;
  if (parseShortIntegerFast(s.data(), s.size(), integer)) [[likely]] {
    return Value::integer(integer, static_cast<uint16_t>(s.size()));
  }
  return valOfText(ctx, s);
}

Value inner::STR(NumericContext& ctx, const Value& number, const Value& width,
                 const Value& decimals) {
  const bool hasWidth = !width.isNil(), hasDecimals = !decimals.isNil();
  if (!number.isNumeric() || (hasWidth && !width.isNumeric()) ||
      (hasDecimals && !decimals.isNumeric())) {
    ValueArray args{number};
    if (hasWidth || hasDecimals) args.push_back(width);
    if (hasDecimals) args.push_back(decimals);
    return raiseArgumentError(ctx, 1099, "STR", std::move(args));
  }

  int64_t integerWidth = number.width() > 90 ? 90 : number.width();
  int64_t d = number.isIntegerKind() ? 0 : number.decimals();
  int64_t widthArgument = 0;
  if (hasWidth) {
    widthArgument = sizeArgument(width);
    if (widthArgument < 1) widthArgument = 10;
    integerWidth = widthArgument;
    d = 0;
  }
  if (hasDecimals) {
    d = sizeArgument(decimals);
    if (d < 0) d = 0;
    // With decimals the width argument counts the whole text.
    if (d > 0 && hasWidth) integerWidth = widthArgument - d - 1;
  }
  if (integerWidth == 0) {
    if (hasWidth && hasDecimals && widthArgument == d + 1) {
      return Value::text(std::string(static_cast<size_t>(widthArgument), '*'));
    }
    return Value::text("");
  }
  const int64_t length = integerWidth + (d > 0 ? d + 1 : 0);
  std::string out(static_cast<size_t>(length), ' ');
  numberToFieldText(number, out.data(), static_cast<int>(length), static_cast<int>(d));
  return Value::text(out);
}

}  // namespace przelicz
