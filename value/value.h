// Value: the dynamically typed value that the program's routines pass and return.
//
// Numbers come in three kinds, each carrying a display width; floating-point numbers also
// carry a count of decimals. Texts are byte strings (the office data is code page 852, never
// reinterpreted). Arrays are shared by reference, as the routines expect of them.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace przelicz {

struct ErrorRecord;
class Value;

using ValueArray = std::vector<Value>;
// A code block: called with its arguments, returns one value.
using CodeBlock = std::function<Value(std::span<const Value>)>;

enum class Kind : uint8_t {
  Nil,
  Integer,  // signed 32-bit
  Long,     // signed 64-bit
  Double,   // IEEE 754 double with width and decimals
  Text,
  Logical,
  Date,  // a day number
  Array,
  Block,
  Object,  // an error record
};

class Value {
 public:
  Value() = default;

  // Numbers are made and read once or more per record of a table pass, so these are inline
  // and build their payload in place.
  static Value integer(int32_t v, uint16_t width = 0);  // width 0: by magnitude
  static Value longInteger(int64_t v, uint16_t width = 0);
  static Value floating(double v, uint16_t width, uint16_t decimals);
  static Value floating(double v, uint16_t decimals);  // width by magnitude
  static Value text(std::string_view s) { return Value(Kind::Text, std::string(s)); }
  static Value logical(bool b);
  static Value date(int32_t dayNumber);
  static Value array(ValueArray items);
  static Value block(CodeBlock fn);
  static Value object(std::shared_ptr<ErrorRecord> record);

  Kind kind() const { return kind_; }
  bool isNil() const { return kind_ == Kind::Nil; }
  bool isNumeric() const {
    return kind_ == Kind::Integer || kind_ == Kind::Long || kind_ == Kind::Double;
  }
  bool isIntegerKind() const { return kind_ == Kind::Integer || kind_ == Kind::Long; }
  bool isText() const { return kind_ == Kind::Text; }
  bool isLogical() const { return kind_ == Kind::Logical; }
  bool isArray() const { return kind_ == Kind::Array; }
  bool isBlock() const { return kind_ == Kind::Block; }
  bool isObject() const { return kind_ == Kind::Object; }
  bool isDate() const { return kind_ == Kind::Date; }

  // Numbers. asInt64 of a double truncates toward zero (saturating outside the range).
  int64_t asInt64() const {
    if (kind_ == Kind::Integer || kind_ == Kind::Long) return *std::get_if<int64_t>(&payload_);
    return asInt64Otherwise();
  }
  double asDouble() const {
    if (kind_ == Kind::Double) return *std::get_if<double>(&payload_);
    if (const int64_t* i = std::get_if<int64_t>(&payload_)) return static_cast<double>(*i);
    return 0.0;
  }
  uint16_t width() const { return width_; }
  uint16_t decimals() const { return decimals_; }
  void setWidth(uint16_t w) { width_ = w; }

  const std::string& asText() const { return std::get<std::string>(payload_); }
  bool asLogical() const { return std::get<bool>(payload_); }
  int32_t asDate() const { return static_cast<int32_t>(std::get<int64_t>(payload_)); }
  ValueArray& asArray() const { return *std::get<std::shared_ptr<ValueArray>>(payload_); }
  const CodeBlock& asBlock() const { return *std::get<std::shared_ptr<CodeBlock>>(payload_); }
  const std::shared_ptr<ErrorRecord>& asObject() const {
    return std::get<std::shared_ptr<ErrorRecord>>(payload_);
  }

  // Calls a code block with the given arguments. Only for kind Block.
  Value call(std::span<const Value> args) const { return asBlock()(args); }

  // The one-letter type of VALTYPE: "U", "N", "C", "L", "D", "A", "B", "O".
  char typeLetter() const;

  // Same kind and same contents (numbers: same kind, value, width, decimals).
  bool identical(const Value& other) const;

 private:
  int64_t asInt64Otherwise() const;  // the kinds other than Integer and Long
  using Payload =
      std::variant<std::monostate, int64_t, double, std::string, bool, std::shared_ptr<ValueArray>,
                   std::shared_ptr<CodeBlock>, std::shared_ptr<ErrorRecord>>;
  Value(Kind k, Payload p, uint16_t width = 0, uint16_t decimals = 0)
      : kind_(k), width_(width), decimals_(decimals), payload_(std::move(p)) {}
  template <class T>
  Value(Kind k, std::in_place_type_t<T> type, T v, uint16_t width, uint16_t decimals)
      : kind_(k), width_(width), decimals_(decimals), payload_(type, v) {}

  Kind kind_ = Kind::Nil;
  uint16_t width_ = 0;
  uint16_t decimals_ = 0;
  Payload payload_;
};

// The width by magnitude of each numeric kind, used wherever a width is not given.
inline uint16_t widthByMagnitude(int32_t v) { return v <= -1000000000 ? 20 : 10; }
inline uint16_t widthByMagnitudeLong(int64_t v) {
  return (v <= -1000000000LL || v >= 10000000000LL) ? 20 : 10;
}
inline uint16_t widthByMagnitude(double v) {
  if (v != v) return 20;  // NaN
  // -999 999 999 itself already counts as wide; the asymmetry is deliberate.
  return (v >= 10000000000.0 || v <= -999999999.0) ? 20 : 10;
}

inline Value Value::integer(int32_t v, uint16_t width) {
  return Value(Kind::Integer, std::in_place_type<int64_t>, int64_t{v},
               width ? width : widthByMagnitude(v), 0);
}
inline Value Value::longInteger(int64_t v, uint16_t width) {
  return Value(Kind::Long, std::in_place_type<int64_t>, v, width ? width : widthByMagnitudeLong(v),
               0);
}
inline Value Value::floating(double v, uint16_t width, uint16_t decimals) {
  return Value(Kind::Double, std::in_place_type<double>, v, width ? width : widthByMagnitude(v),
               decimals);
}
inline Value Value::floating(double v, uint16_t decimals) {
  return Value(Kind::Double, std::in_place_type<double>, v, widthByMagnitude(v), decimals);
}

}  // namespace przelicz
