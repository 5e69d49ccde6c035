// Value: the dynamically typed value that the program's routines pass and return.
//
// Numbers come in three kinds, each carrying a display width; floating-point numbers also
// carry a count of decimals. Texts are byte strings (the office data is code page 852, never
// reinterpreted). Arrays are shared by reference, as the routines expect of them.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <new>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace przelicz {

struct ErrorRecord;
class Value;

using ValueArray = std::vector<Value>;
// A code block: called with its arguments, returns one value.
using CodeBlock = std::function<Value(std::span<const Value>)>;

// The kinds that own something (a text, an array, a block, an error record) come last, so
// that copying or dropping a value asks one comparison of its kind.
enum class Kind : uint8_t {
  Nil,
  Integer,  // signed 32-bit
  Long,     // signed 64-bit
  Double,   // IEEE 754 double with width and decimals
  Logical,
  Date,  // a day number
  Text,
  Array,
  Block,
  Object,  // an error record
};

class Value {
 public:
  Value() = default;
  // Numbers, logicals, dates and NIL are copied and dropped as plain bytes; only the kinds
  // that own something (texts, arrays, blocks, error records) take the out-of-line road.
  Value(const Value& other) : kind_(other.kind_), width_(other.width_), decimals_(other.decimals_) {
    if (ownsSomething(kind_)) {
      copyOwned(other);
    } else {
      payload_.word = other.payload_.word;
    }
  }
  Value(Value&& other) noexcept
      : kind_(other.kind_), width_(other.width_), decimals_(other.decimals_) {
    if (ownsSomething(kind_)) {
      moveOwned(std::move(other));
    } else {
      payload_.word = other.payload_.word;
    }
  }
  Value& operator=(const Value& other) {
    if (!ownsSomething(kind_) && !ownsSomething(other.kind_)) {
      takePlain(other);
    } else if (this != &other) {
      assignOwned(Value(other));
    }
    return *this;
  }
  Value& operator=(Value&& other) noexcept {
    if (!ownsSomething(kind_) && !ownsSomething(other.kind_)) {
      takePlain(other);
    } else if (this != &other) {
      // `other` may live inside this value (an element of its array): take it out first.
      assignOwned(Value(std::move(other)));
    }
    return *this;
  }
  ~Value() {
    if (ownsSomething(kind_)) dropOwned();
  }

  // Numbers are made and read once or more per record of a table pass, so these are inline
  // and build their payload in place.
  static Value integer(int32_t v, uint16_t width = 0);  // width 0: by magnitude
  static Value longInteger(int64_t v, uint16_t width = 0);
  static Value floating(double v, uint16_t width, uint16_t decimals);
  static Value floating(double v, uint16_t decimals);  // width by magnitude
  static Value text(std::string_view s);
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
    if (kind_ == Kind::Integer || kind_ == Kind::Long) return payload_.word.integer;
    return asInt64Otherwise();
  }
  double asDouble() const {
    if (kind_ == Kind::Double) return payload_.word.real;
    if (holdsInteger(kind_)) return static_cast<double>(payload_.word.integer);
    return 0.0;
  }
  uint16_t width() const { return width_; }
  uint16_t decimals() const { return decimals_; }
  void setWidth(uint16_t w) { width_ = w; }

  // The accessors of the other kinds. Asked of a value of another kind, each gives that
  // kind's empty value (the empty text, false, day 0, an empty array, a block that returns
  // NIL, no record: a null pointer), as asDouble gives 0 for a value that is not a number.
  // Nothing unwinds the stack but the quit request and BREAK, and a caller that does not
  // know the kind asks it first (the routines raise their own argument errors). asDate also
  // reads the number of an integer kind.
  const std::string& asText() const {
    if (kind_ != Kind::Text) [[unlikely]]
      return emptyText();
    return payload_.text;
  }
  bool asLogical() const { return kind_ == Kind::Logical && payload_.word.logical; }
  int32_t asDate() const {
    if (!holdsInteger(kind_)) [[unlikely]]
      return 0;
    return static_cast<int32_t>(payload_.word.integer);
  }
  // The elements of an array; of a value of another kind, an empty list that cannot be
  // changed. `changeableArray` gives them to be changed: nullptr for another kind.
  const ValueArray& asArray() const {
    if (kind_ != Kind::Array) [[unlikely]]
      return emptyArray();
    return *payload_.array;
  }
  ValueArray* changeableArray() { return kind_ == Kind::Array ? payload_.array.get() : nullptr; }
  const CodeBlock& asBlock() const {
    if (kind_ != Kind::Block) [[unlikely]]
      return nilBlock();
    return *payload_.block;
  }
  const std::shared_ptr<ErrorRecord>& asObject() const {
    if (kind_ != Kind::Object) [[unlikely]]
      return noRecord();
    return payload_.object;
  }

  // Calls a code block with the given arguments. Only for kind Block.
  Value call(std::span<const Value> args) const { return asBlock()(args); }

  // The one-letter type of VALTYPE: "U", "N", "C", "L", "D", "A", "B", "O".
  char typeLetter() const;

  // Same kind and same contents (numbers: same kind, value, width, decimals).
  bool identical(const Value& other) const;

 private:
  static constexpr bool ownsSomething(Kind k) { return k >= Kind::Text; }
  static constexpr bool holdsInteger(Kind k) {
    return k == Kind::Integer || k == Kind::Long || k == Kind::Date;
  }
  // The empty values the accessors give for a value of another kind: constants, shared by
  // every caller.
  static const std::string& emptyText();
  static const ValueArray& emptyArray();
  static const CodeBlock& nilBlock();
  static const std::shared_ptr<ErrorRecord>& noRecord();
  // Takes the kind, width, decimals and payload word of a value that owns nothing; this one
  // owns nothing either (or has just dropped what it owned).
  void takePlain(const Value& other) {
    kind_ = other.kind_;
    width_ = other.width_;
    decimals_ = other.decimals_;
    payload_.word = other.payload_.word;
  }
  int64_t asInt64Otherwise() const;  // the kinds other than Integer and Long
  void copyOwned(const Value& other);
  void moveOwned(Value&& other) noexcept;
  void assignOwned(Value&& other) noexcept;
  void dropOwned() noexcept;

  Value(Kind k, uint16_t width, uint16_t decimals) : kind_(k), width_(width), decimals_(decimals) {}

  Kind kind_ = Kind::Nil;
  uint16_t width_ = 0;
  uint16_t decimals_ = 0;
  // The payload by kind: Integer, Long and Date the integer, Double the real, Logical the
  // flag (all in `word`); Text, Array, Block and Object their owner, built in place and
  // destroyed by the out-of-line members above.
  union Word {
    int64_t integer;
    double real;
    bool logical;
  };
  union Payload {
    Payload() : word{.integer = 0} {}
    ~Payload() {}
    Word word;
    std::string text;
    std::shared_ptr<ValueArray> array;
    std::shared_ptr<CodeBlock> block;
    std::shared_ptr<ErrorRecord> object;
  };
  Payload payload_;
};

// The width by magnitude of each numeric kind, used wherever a width is not given.
inline uint16_t widthByMagnitude(int32_t v) { return v <= -1000000000 ? 20 : 10; }
inline uint16_t widthByMagnitudeLong(int64_t v) {
  return (v <= -1000000000LL || v >= 10000000000LL) ? 20 : 10;
}
inline uint16_t widthByMagnitude(double v) {
  // -999 999 999 itself already counts as wide; the asymmetry is deliberate. NaN fails both
  // comparisons and is wide too.
  return (v < 10000000000.0 && v > -999999999.0) ? 10 : 20;
}

inline Value Value::integer(int32_t v, uint16_t width) {
  Value r(Kind::Integer, width ? width : widthByMagnitude(v), 0);
  r.payload_.word.integer = v;
  return r;
}
inline Value Value::longInteger(int64_t v, uint16_t width) {
  Value r(Kind::Long, width ? width : widthByMagnitudeLong(v), 0);
  r.payload_.word.integer = v;
  return r;
}
inline Value Value::floating(double v, uint16_t width, uint16_t decimals) {
  Value r(Kind::Double, width ? width : widthByMagnitude(v), decimals);
  r.payload_.word.real = v;
  return r;
}
inline Value Value::floating(double v, uint16_t decimals) {
  Value r(Kind::Double, widthByMagnitude(v), decimals);
  r.payload_.word.real = v;
  return r;
}
inline Value Value::text(std::string_view s) {
  Value r(Kind::Text, 0, 0);
  new (&r.payload_.text) std::string(s);
  return r;
}

}  // namespace przelicz
