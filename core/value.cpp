/*
 * Carries out the out-of-line half of a value's life: building, copying, moving and destroying the
 * payloads that own memory, plus the slower reads and the comparison. The kind tag decides which
 * union member is alive, and the compiler tracks none of this, so tag and payload must change
 * together. The inline constructors and assignments in the class set or check the tag first, then
 * call in here for the owning kinds.
 */
#include "core/value.h"

#include <cmath>
#include <cstring>

namespace przelicz {

Value Value::logical(bool b) {
  Value r(Kind::Logical, 0, 0);
  r.payload_.word.logical = b;
  return r;
}

Value Value::date(int32_t dayNumber) {
  Value r(Kind::Date, 0, 0);
  r.payload_.word.integer = dayNumber;
  return r;
}

Value Value::array(ValueArray items) {
  Value r(Kind::Array, 0, 0);
  // The union starts with `word` alive, so the owner is constructed in place; plain assignment
  // would run on a shared_ptr that does not exist yet.
  new (&r.payload_.array)
      std::shared_ptr<ValueArray>(std::make_shared<ValueArray>(std::move(items)));
  return r;
}

Value Value::block(CodeBlock fn) {
  Value r(Kind::Block, 0, 0);
  new (&r.payload_.block) std::shared_ptr<CodeBlock>(std::make_shared<CodeBlock>(std::move(fn)));
  return r;
}

Value Value::object(std::shared_ptr<ErrorRecord> record) {
  Value r(Kind::Object, 0, 0);
  new (&r.payload_.object) std::shared_ptr<ErrorRecord>(std::move(record));
  return r;
}

// The accessors return references, so the fallback must outlive the call: one static constant,
// built on first use.
const std::string& Value::emptyText() {
  static const std::string empty;
  return empty;
}

const ValueArray& Value::emptyArray() {
  static const ValueArray empty;
  return empty;
}

const CodeBlock& Value::nilBlock() {
  static const CodeBlock nil = [](std::span<const Value>) { return Value(); };
  return nil;
}

const std::shared_ptr<ErrorRecord>& Value::noRecord() {
  static const std::shared_ptr<ErrorRecord> none;
  return none;
}

// kind_ is already the other value's kind; the owner is built in place.
void Value::copyOwned(const Value& other) {
  switch (kind_) {
    case Kind::Text:
      new (&payload_.text) std::string(other.payload_.text);
      break;
    // Copies the pointer, not the elements: a change made through one copy shows in the other. A
    // text, by contrast, gets its own bytes.
    case Kind::Array:
      new (&payload_.array) std::shared_ptr<ValueArray>(other.payload_.array);
      break;
    case Kind::Block:
      new (&payload_.block) std::shared_ptr<CodeBlock>(other.payload_.block);
      break;
    case Kind::Object:
      new (&payload_.object) std::shared_ptr<ErrorRecord>(other.payload_.object);
      break;
    default:
      break;
  }
}

// The source keeps its kind and a moved-from owner, which its own destructor still has to destroy.
void Value::moveOwned(Value&& other) noexcept {
  switch (kind_) {
    case Kind::Text:
      new (&payload_.text) std::string(std::move(other.payload_.text));
      break;
    case Kind::Array:
      new (&payload_.array) std::shared_ptr<ValueArray>(std::move(other.payload_.array));
      break;
    case Kind::Block:
      new (&payload_.block) std::shared_ptr<CodeBlock>(std::move(other.payload_.block));
      break;
    case Kind::Object:
      new (&payload_.object) std::shared_ptr<ErrorRecord>(std::move(other.payload_.object));
      break;
    default:
      break;
  }
}

void Value::dropOwned() noexcept {
  switch (kind_) {
    case Kind::Text:
      payload_.text.~basic_string();
      break;
    case Kind::Array:
      payload_.array.~shared_ptr();
      break;
    case Kind::Block:
      payload_.block.~shared_ptr();
      break;
    case Kind::Object:
      payload_.object.~shared_ptr();
      break;
    default:
      break;
  }
}

// `other` is a value of its own (never part of this one), so this one can be dropped first.
void Value::assignOwned(Value&& other) noexcept {
  if (ownsSomething(kind_)) dropOwned();
  if (!ownsSomething(other.kind_)) {
    takePlain(other);
    return;
  }
  // The kind must be set before moveOwned, which switches on this value's kind to choose the
  // member to build.
  kind_ = other.kind_;
  width_ = other.width_;
  decimals_ = other.decimals_;
  moveOwned(std::move(other));
}

int64_t Value::asInt64Otherwise() const {
  switch (kind_) {
    case Kind::Integer:
    case Kind::Long:
    case Kind::Date:
      return payload_.word.integer;
    case Kind::Double: {
      double d = payload_.word.real;
      // NaN fails both range tests below and would reach the cast, where converting it is
      // undefined.
      if (std::isnan(d)) return 0;
      // The literal rounds to 2^63 as a double, the first value that no longer fits, hence >=.
      // Doubles just below it convert exactly, and -2.9 becomes -2.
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

// Stricter than numeric equality: integer(5) has width 10 and so differs from integer(5, 3).
// Arrays, blocks and objects compare by pointer, so two separately built arrays with equal
// elements are not identical, while copies of one array are.
bool Value::identical(const Value& other) const {
  if (kind_ != other.kind_ || width_ != other.width_ || decimals_ != other.decimals_) return false;
  switch (kind_) {
    case Kind::Nil:
      return true;
    case Kind::Integer:
    case Kind::Long:
    case Kind::Date:
      return payload_.word.integer == other.payload_.word.integer;
    case Kind::Double:
      // Bitwise, so that a NaN equals itself and -0.0 differs from 0.0.
      return std::memcmp(&payload_.word.real, &other.payload_.word.real,
                         sizeof payload_.word.real) == 0;
    case Kind::Logical:
      return payload_.word.logical == other.payload_.word.logical;
    case Kind::Text:
      return payload_.text == other.payload_.text;
    case Kind::Array:
      return payload_.array == other.payload_.array;
    case Kind::Block:
      return payload_.block == other.payload_.block;
    case Kind::Object:
      return payload_.object == other.payload_.object;
  }
  return false;
}

}  // namespace przelicz
