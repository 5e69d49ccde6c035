/*
 * Builds the values that are neither numbers nor text, and answers questions that depend on the
 * kind. Each factory pairs a kind tag with its payload alternative. The numeric readers choose by
 * the tag and then std::get that alternative, which throws if the two disagree.
 */
#include "value/value.h"

#include <cmath>
#include <cstring>

namespace przelicz {

Value Value::logical(bool b) { return Value(Kind::Logical, b); }

Value Value::date(int32_t dayNumber) { return Value(Kind::Date, int64_t{dayNumber}); }

Value Value::array(ValueArray items) {
  return Value(Kind::Array, std::make_shared<ValueArray>(std::move(items)));
}

Value Value::block(CodeBlock fn) {
  return Value(Kind::Block, std::make_shared<CodeBlock>(std::move(fn)));
}

Value Value::object(std::shared_ptr<ErrorRecord> record) {
  return Value(Kind::Object, std::move(record));
}

int64_t Value::asInt64Otherwise() const {
  switch (kind_) {
    case Kind::Integer:
    case Kind::Long:
    case Kind::Date:
      return std::get<int64_t>(payload_);
    case Kind::Double: {
      double d = std::get<double>(payload_);
      // NaN fails both range tests below, and casting it to an integer is undefined.
      if (std::isnan(d)) return 0;
      // The literal rounds to 2^63 as a double, so 2^63 itself saturates; the largest double that
      // reaches the cast is 2^63 - 1024.
      if (d >= 9223372036854775807.0) return INT64_MAX;
      if (d <= -9223372036854775808.0) return INT64_MIN;
      return static_cast<int64_t>(d);
    }
    default:
      return 0;
  }
}

char Value::typeLetter() const {
  switch (kind_) {
    case Kind::Nil:
      return 'U';
    case Kind::Integer:
    case Kind::Long:
    case Kind::Double:
      return 'N';
    case Kind::Text:
      return 'C';
    case Kind::Logical:
      return 'L';
    case Kind::Date:
      return 'D';
    case Kind::Array:
      return 'A';
    case Kind::Block:
      return 'B';
    case Kind::Object:
      return 'O';
  }
  return 'U';
}

bool Value::identical(const Value& other) const {
  if (kind_ != other.kind_ || width_ != other.width_ || decimals_ != other.decimals_) return false;
  if (kind_ == Kind::Double) {
    // Bitwise, so that a NaN equals itself and -0.0 differs from 0.0.
    double a = std::get<double>(payload_), b = std::get<double>(other.payload_);
    return std::memcmp(&a, &b, sizeof a) == 0;
  }
  // Arrays, blocks and objects compare by pointer: two separately built arrays with equal items
  // differ, while copies of one Value match.
  return payload_ == other.payload_;
}

}  // namespace przelicz
