#include "table/field_codec.h"

#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string_view>
#include <utility>

#include "table/day_number.h"
#include "value/field_text.h"
#include "value/parse_number.h"

namespace przelicz {

namespace {

uint16_t clampWidth(int64_t width) {
  return static_cast<uint16_t>(width < 0 ? 0 : width > 65535 ? 65535 : width);
}

// A number with exactly the given width (Value's factories read 0 as "by magnitude").
Value withWidth(Value v, int64_t width) {
  v.setWidth(clampWidth(width));
  return v;
}

// A numeric field without decimals. decodeFieldBytes, the only caller of
// decodeAnyFieldBytes, gives a numeric field with decimals to decodeNumericWithDecimals, so
// here f.decimals is 0.
Value decodeNumeric(const FieldDescription& f, const uint8_t* p) {
  // Ten digits can exceed 32 bits (9999999999), so from this length on the value is a
  // floating-point number; nine digits always fit.
  if (f.length >= 10) {
    const double v = parseFieldDecimal(reinterpret_cast<const char*>(p), f.length, 0);
    return withWidth(Value::floating(v, 1, 0), f.length);
  }
  const ParsedNumber n = parseNumber(reinterpret_cast<const char*>(p), f.length);
  // At most 9 characters: the value fits 32 bits; the clamp only guards odd input.
  int64_t whole = n.integer;
  if (n.isDouble) {
    double t = std::trunc(n.real);
    // Tested before the cast, since converting a double that does not fit the integer type is
    // undefined. A NaN fails both comparisons and becomes 0.
    whole = (t > -2147483649.0 && t < 2147483648.0) ? static_cast<int64_t>(t) : 0;
  }
  if (whole > INT32_MAX || whole < INT32_MIN) whole = 0;
  return withWidth(Value::integer(static_cast<int32_t>(whole)), f.length);
}

// Reads a little-endian integer of 1 to 8 bytes and extends its sign: FE FF gives raw 0xFFFE, bit
// 15 is set, the upper bits are filled and the result is -2. Eight bytes skip the extension, as a
// shift by 64 is undefined.
int64_t readSigned(const uint8_t* p, uint32_t length) {
  uint64_t raw = 0;
  for (uint32_t i = 0; i < length; ++i) raw |= static_cast<uint64_t>(p[i]) << (8 * i);
  if (length < 8 && (raw >> (8 * length - 1)) & 1) raw |= ~uint64_t{0} << (8 * length);
  return static_cast<int64_t>(raw);
}

void writeLittleEndian(uint8_t* p, uint64_t v, uint32_t length) {
  for (uint32_t i = 0; i < length; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

Value decodeInteger(const FieldDescription& f, const uint8_t* p) {
  int64_t v = readSigned(p, f.length);
  // The longest values of 1, 2 and 8 bytes, -128, -32768 and -9223372036854775808, take 4, 6 and
  // 20 characters.
  uint16_t width = f.length == 1 ? 4 : f.length == 2 ? 6 : f.length == 8 ? 20 : 10;
  if (v >= INT32_MIN && v <= INT32_MAX)
    return withWidth(Value::integer(static_cast<int32_t>(v)), width);
  return withWidth(Value::longInteger(v), width);
}

Value decodeDate(const FieldDescription& f, const uint8_t* p) {
  // The mask undoes the sign extension: FF FF FF is 16777215 here, not -1.
  if (f.length == 3) return Value::date(static_cast<int32_t>(readSigned(p, 3) & 0xFFFFFF));
  // Each character counts as its code minus that of "0", digit or not.
  auto at = [p](int i) { return static_cast<int>(p[i]) - '0'; };
  // Eight spaces, the empty date, count as -16 each: the year becomes -17776, which
  // dayNumberFromDate refuses with 0.
  int year = at(0) * 1000 + at(1) * 100 + at(2) * 10 + at(3);
  int month = at(4) * 10 + at(5);
  int day = at(6) * 10 + at(7);
  return Value::date(dayNumberFromDate(year, month, day));
}

EncodeStatus encodeInteger(const FieldDescription& f, uint8_t* p, const Value& v) {
  int64_t whole;
  if (v.kind() == Kind::Double) {
    double d = v.asDouble();
    // Written as a negated test so that a NaN is refused too. The upper bound is exclusive because
    // 2^63 itself does not fit; a fraction is then cut toward zero.
    if (!(d >= -9223372036854775808.0 && d < 9223372036854775808.0)) {
      return EncodeStatus::DataWidthError;
    }
    whole = static_cast<int64_t>(d);
  } else {
    whole = v.asInt64();
  }
  if (f.length < 8) {
    // One byte gives limit 128 and so accepts -128 to 127. Eight bytes hold every int64_t and need
    // no test.
    int64_t limit = int64_t{1} << (8 * f.length - 1);
    if (whole < -limit || whole >= limit) return EncodeStatus::DataWidthError;
  }
  writeLittleEndian(p, static_cast<uint64_t>(whole), f.length);
  return EncodeStatus::Done;
}

EncodeStatus encodeDate(const FieldDescription& f, uint8_t* p, const Value& v) {
  int32_t dayNumber = v.asDate();
  if (f.length == 3) {
    writeLittleEndian(p, static_cast<uint32_t>(dayNumber) & 0xFFFFFF, 3);
    return EncodeStatus::Done;
  }
  int year, month, day;
  // The empty date and days out of range are stored as spaces, which decodeDate reads back as 0.
  if (!dateFromDayNumber(dayNumber, year, month, day)) {
    std::memset(p, ' ', 8);
    return EncodeStatus::Done;
  }
  char text[9];
  std::snprintf(text, sizeof text, "%04d%02d%02d", year, month, day);
  // Copies the eight digits without the terminating zero, which would overwrite the byte after the
  // field.
  std::memcpy(p, text, 8);
  return EncodeStatus::Done;
}

// Every field but the two kinds decodeFieldBytes reads itself.
[[gnu::noinline]] Value decodeAnyFieldBytes(const FieldDescription& f, const uint8_t* record) {
  const uint8_t* p = record + f.offset;
  switch (f.kind) {
    case FieldKind::Character:
      return Value::text(std::string_view(reinterpret_cast<const char*>(p), f.length));
    case FieldKind::Numeric:
      return decodeNumeric(f, p);
    case FieldKind::Integer:
      return decodeInteger(f, p);
    case FieldKind::Double: {
      double d;
      std::memcpy(&d, p, sizeof d);
      int64_t width = f.decimals == 0 ? 20 : 20 - (int64_t{f.decimals} + 1);
      return withWidth(Value::floating(d, 1, static_cast<uint16_t>(f.decimals)), width);
    }
    case FieldKind::Date:
      return decodeDate(f, p);
    case FieldKind::Logical:
      return Value::logical(p[0] == 'T' || p[0] == 't' || p[0] == 'Y' || p[0] == 'y');
    case FieldKind::Memo:
      break;
  }
  return Value();
}

// A numeric field with decimals that readFieldDecimalWord does not read.
[[gnu::noinline]] Value decodeNumericWithDecimals(const FieldDescription& f,
                                                  const uint8_t* record) {
  const double v = parseFieldDecimalOtherwise(reinterpret_cast<const char*>(record + f.offset),
                                              f.length, f.decimals);
  // A numeric field's length and decimals are at most 255 (one descriptor byte each), so the
  // width needs no upper clamp; one without room for the point before its decimals gets
  // width 0 (which Value's factories would read as "by magnitude").
  Value value = Value::floating(v, 1, static_cast<uint16_t>(f.decimals));
  value.setWidth(f.length > f.decimals ? static_cast<uint16_t>(f.length - f.decimals - 1) : 0);
  return value;
}

// A character field of up to 15 bytes, which a std::string holds within itself: one copy of
// known size for each length, so that building the text calls nothing.
template <size_t N>
Value textOfLength(const uint8_t* p) {
  // A field within a record is never at address 0: std::string need not check for it.
  if (p == nullptr) __builtin_unreachable();
  return Value::text(std::string_view(reinterpret_cast<const char*>(p), N));
}
template <size_t... N>
constexpr auto shortTextReaders(std::index_sequence<N...>) {
  return std::array<Value (*)(const uint8_t*), sizeof...(N)>{&textOfLength<N>...};
}
constexpr auto kShortText = shortTextReaders(std::make_index_sequence<16>());

}  // namespace

Value decodeFieldBytes(const FieldDescription& f, const uint8_t* record) {
  if (f.kind == FieldKind::Numeric) {
    // The usual text with decimals, read in place; the width is the length less the point
    // and the decimals, at least 4 in the fields of 8 to 16 bytes and 1 to 3 decimals it
    // reads.
    double v;
    if (readFieldDecimalWord(reinterpret_cast<const char*>(record + f.offset), f.length, f.decimals,
                             v)) [[likely]] {
      Value value = Value::floating(v, 1, static_cast<uint16_t>(f.decimals));
      value.setWidth(static_cast<uint16_t>(f.length - f.decimals - 1));
      return value;
    }
    if (f.decimals != 0) return decodeNumericWithDecimals(f, record);
  }
  if (f.kind == FieldKind::Character && f.length < kShortText.size()) {
    return kShortText[f.length](record + f.offset);
  }
  return decodeAnyFieldBytes(f, record);
}

EncodeStatus encodeFieldBytesOtherwise(const FieldDescription& f, uint8_t* record, const Value& v) {
  uint8_t* p = record + f.offset;
  switch (f.kind) {
    case FieldKind::Character: {
      if (!v.isText()) return EncodeStatus::DataTypeError;
      const std::string& text = v.asText();
      // A longer text is cut without an error and a shorter one padded: in a field of 4, "abcdef"
      // becomes "abcd" and "ab" gets two spaces.
      size_t n = text.size() < f.length ? text.size() : f.length;
      std::memcpy(p, text.data(), n);
      std::memset(p + n, ' ', f.length - n);
      return EncodeStatus::Done;
    }
    case FieldKind::Numeric:
      if (!v.isNumeric()) return EncodeStatus::DataTypeError;
      return numberToFieldText(v, reinterpret_cast<char*>(p), static_cast<int>(f.length),
                               static_cast<int>(f.decimals))
                 ? EncodeStatus::Done
                 : EncodeStatus::DataWidthError;
    case FieldKind::Integer:
      if (!v.isNumeric()) return EncodeStatus::DataTypeError;
      return encodeInteger(f, p, v);
    case FieldKind::Double: {
      if (!v.isNumeric()) return EncodeStatus::DataTypeError;
      double d = v.asDouble();
      std::memcpy(p, &d, sizeof d);
      return EncodeStatus::Done;
    }
    case FieldKind::Date:
      if (!v.isDate()) return EncodeStatus::DataTypeError;
      return encodeDate(f, p, v);
    case FieldKind::Logical:
      if (!v.isLogical()) return EncodeStatus::DataTypeError;
      p[0] = v.asLogical() ? 'T' : 'F';
      return EncodeStatus::Done;
    case FieldKind::Memo:
      break;
  }
  return EncodeStatus::DataTypeError;
}

uint64_t memoBlockNumber(const FieldDescription& f, const uint8_t* record) {
  const uint8_t* p = record + f.offset;
  if (f.length == 4) return readU32(p);
  // The digits among the bytes, in order; every other byte is skipped.
  uint64_t block = 0;
  for (uint32_t i = 0; i < f.length; ++i) {
    // Once the number reaches 2^40 further digits are ignored, so the multiplication cannot
    // overflow. A field of spaces gives 0, no text.
    if (p[i] >= '0' && p[i] <= '9' && block < (uint64_t{1} << 40))
      block = block * 10 + (p[i] - '0');
  }
  return block;
}

void storeMemoBlockNumber(const FieldDescription& f, uint8_t* record, uint32_t block) {
  uint8_t* p = record + f.offset;
  if (f.length == 4) {
    writeU32(p, block);
    return;
  }
  // Digits are set from the right over spaces: 1234 in a field of 10 follows six spaces. Block 0
  // writes no digit, and the spaces read back as 0.
  std::memset(p, ' ', f.length);
  for (uint32_t i = f.length; block != 0 && i > 0; --i) {
    p[i - 1] = static_cast<uint8_t>('0' + block % 10);
    block /= 10;
  }
}

void blankRecordBytes(const TableDescription& table, uint8_t* record) {
  std::memset(record, ' ', table.recordLength);
  for (const FieldDescription& f : table.fields) {
    // Spaces in these fields would read as a number: four of them in an integer field are
    // 538976288.
    bool raw = (f.kind == FieldKind::Memo && f.length == 4) ||
               (f.kind == FieldKind::Date && f.length == 3) || f.kind == FieldKind::Integer ||
               f.kind == FieldKind::Double;
    if (raw) std::memset(record + f.offset, 0, f.length);
  }
}

}  // namespace przelicz
