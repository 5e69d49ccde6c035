// Field bytes to values and back, for every field kind, and the blank record.
#include "table/field_codec.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <string>

#include "table/day_number.h"
#include "value/numeric_text.h"

namespace przelicz {
namespace {

// Builds the description of one field from its letter, length and decimals byte, the way a table's
// descriptor gives them. The offset is 1 because byte 0 of a record holds the flag, so the
// description fits the buffers that record() makes. A letter or length that fieldFromLetter
// refuses fails the calling test but still returns, as ASSERT macros cannot be used in a function
// with a result.
FieldDescription field(char letter, uint8_t length, uint8_t decimals = 0) {
  FieldDescription f;
  f.name = "F";
  EXPECT_TRUE(fieldFromLetter(letter, length, decimals, f));
  f.offset = 1;
  return f;
}

// A record holding `bytes` in the field after a space flag.
std::string record(const std::string& bytes) { return " " + bytes; }

// Runs the decoder on a record with this single field. The buffer is cut or filled with zero bytes
// to the flag plus f.length, so a text shorter than its field, like the 8 characters of "   13.59"
// in N10,2, never makes the decoder read past the end.
Value decode(const FieldDescription& f, const std::string& bytes) {
  std::string r = record(bytes);
  r.resize(1 + f.length, '\0');
  return decodeFieldBytes(f, reinterpret_cast<const uint8_t*>(r.data()));
}

// Gives the low `length` bytes of v, lowest byte first: -2 in two bytes is FE FF. The value is
// made unsigned before it is shifted, so negative numbers give their two's complement bytes.
// `length` may be at most 8, since a shift by 64 bits or more is undefined.
std::string bytesOf(int64_t v, int length) {
  std::string out(length, '\0');
  for (int i = 0; i < length; ++i) out[i] = static_cast<char>(static_cast<uint64_t>(v) >> (8 * i));
  return out;
}

// The width counts the places before the point and comes from the descriptor, never from the text:
// N10,2 gives 10 - 2 - 1 = 7, and N3,2 would give 0. Without decimals the whole length is the
// width, and the length also decides the kind: N6,0 is an Integer while N10,0 is a Double even for
// 1234.
TEST(FieldDecodeTest, NumericFieldsTakeTheirKindAndWidthFromTheDescriptor) {
  struct Case {
    char letter;
    uint8_t length, decimals;
    const char* text;
    Kind kind;
    double value;
    int width, decimalsOut;
  } cases[] = {
      {'N', 6, 2, "  1.50", Kind::Double, 1.5, 3, 2},
      {'N', 6, 2, "      ", Kind::Double, 0, 3, 2},    // blanks read as 0
      {'N', 6, 2, "******", Kind::Double, 0, 3, 2},    // an overflow fill reads as 0
      {'N', 6, 0, "  12.5", Kind::Integer, 12, 6, 0},  // a fraction is cut off
      {'N', 5, 0, "12.7 ", Kind::Integer, 12, 5, 0},
      {'N', 5, 0, "  -12", Kind::Integer, -12, 5, 0},
      {'N', 10, 0, "      1234", Kind::Double, 1234, 10, 0},
      {'F', 12, 3, "   -1234.567", Kind::Double, -1234.567, 8, 3},
      {'N', 3, 2, "   ", Kind::Double, 0, 0, 2},  // no room before the point: width 0
      {'N', 10, 2, "   13.59", Kind::Double, 13.59, 7, 2},
      {'N', 10, 2, "  -1234.50", Kind::Double, -1234.5, 7, 2},
      {'N', 8, 1, "-12345.6", Kind::Double, -12345.6, 6, 1},
      {'N', 16, 2, "-123456789012.45", Kind::Double, -123456789012.45, 13, 2},
      {'N', 16, 3, "   123456789.123", Kind::Double, 123456789.123, 12, 3},
      {'N', 17, 2, "     123456789.12", Kind::Double, 123456789.12, 14, 2},
      {'N', 10, 2, "   12 4.50", Kind::Double, 12, 7, 2},  // the number ends at the blank
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.text) + " in " + c.letter + std::to_string(c.length) + "," +
                 std::to_string(c.decimals));
    // The descriptor is made anew for each row, so the kind and width checked below can come only
    // from that row's letter, length and decimals.
    Value v = decode(field(c.letter, c.length, c.decimals), c.text);
    EXPECT_EQ(v.kind(), c.kind);
    EXPECT_DOUBLE_EQ(v.asDouble(), c.value);
    EXPECT_EQ(v.width(), c.width);
    EXPECT_EQ(v.decimals(), c.decimalsOut);
  }
}

// The width follows the number of bytes (4, 6, 10 or 20), but the kind follows the value too: an
// 8-byte field gives a Long for 1 << 40 and an Integer for -3, both 20 wide.
TEST(FieldDecodeTest, BinaryNumbers) {
  struct Case {
    char letter;
    uint8_t length;
    int64_t value;
    Kind kind;
    int width;
  } cases[] = {{'I', 1, -128, Kind::Integer, 4},      {'I', 2, -2, Kind::Integer, 6},
               {'I', 3, -8388608, Kind::Integer, 10}, {'I', 4, 2147483647, Kind::Integer, 10},
               {'I', 7, -5, Kind::Integer, 10},       {'I', 8, 1LL << 40, Kind::Long, 20},
               {'I', 8, -3, Kind::Integer, 20},       {'2', 0, 300, Kind::Integer, 6},
               {'4', 0, -70000, Kind::Integer, 10}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(1, c.letter) + std::to_string(c.length));
    FieldDescription f = field(c.letter, c.length);
    // The bytes are made to f.length, not c.length: the letters '2' and '4' come with a length of
    // 0, and their real size is known only once fieldFromLetter has set it.
    Value v = decode(f, bytesOf(c.value, static_cast<int>(f.length)));
    EXPECT_EQ(v.kind(), c.kind);
    EXPECT_EQ(v.asInt64(), c.value);
    EXPECT_EQ(v.width(), c.width);
  }
  // -2.75 has an exact binary form, so it can be compared with EXPECT_EQ after its eight bytes
  // have been copied out and read back.
  double d = -2.75;
  std::string raw(8, '\0');
  std::memcpy(raw.data(), &d, 8);
  Value plain = decode(field('B', 8, 0), raw);
  EXPECT_EQ(plain.kind(), Kind::Double);
  EXPECT_EQ(plain.asDouble(), -2.75);
  EXPECT_EQ(plain.width(), 20);
  // Decimals take their places and the point out of the 20: 20 - 3 - 1 = 16.
  Value withDecimals = decode(field('8', 8, 3), raw);
  EXPECT_EQ(withDecimals.width(), 16);
  EXPECT_EQ(withDecimals.decimals(), 3);
}

// A text that names no real day still decodes to a date value, the empty date 0, so callers need
// not expect another kind or an error.
TEST(FieldDecodeTest, DatesLogicalsAndCharacters) {
  EXPECT_EQ(dayNumberFromDate(2000, 1, 1), 2451545);
  struct DateCase {
    const char* text;
    int32_t day;
  } dates[] = {{"20000101", 2451545}, {"20240229", dayNumberFromDate(2024, 2, 29)},
               {"20230229", 0},                         // not a leap year
               {"        ", 0},       {"00000101", 0},  // year 0
               {"19991301", 0}};
  for (const DateCase& c : dates) {
    SCOPED_TRACE(c.text);
    Value v = decode(field('D', 8), c.text);
    EXPECT_TRUE(v.isDate());
    EXPECT_EQ(v.asDate(), c.day);
  }
  // The 3-byte form holds the day number itself, low byte first: 2451545 is 0x256859, stored as 59
  // 68 25.
  EXPECT_EQ(decode(field('D', 3), bytesOf(2451545, 3)).asDate(), 2451545);

  for (char c : std::string("TtYy"))
    EXPECT_TRUE(decode(field('L', 1), std::string(1, c)).asLogical());
  // Whatever is not one of the four true letters reads as false, including a blank and the '?' of
  // an unset field.
  for (char c : std::string("FfNn ?"))
    EXPECT_FALSE(decode(field('L', 1), std::string(1, c)).asLogical());

  // One length byte ends at 255, so character fields use the decimals byte as well: 44 + 1 * 256 =
  // 300.
  FieldDescription wide = field('C', 44, 1);  // length 300: the decimals byte is the high byte
  EXPECT_EQ(wide.length, 300u);
  // Texts of every length a std::string holds within itself, and just past that.
  for (const std::string text : {"a", "ab   ", "0123456789abcd ", "0123456789abcdef"}) {
    // The field is exactly as long as the text, and blanks at its end belong to the value: "ab   "
    // comes back with all five characters.
    const Value v = decode(field('C', static_cast<uint8_t>(text.size())), text);
    EXPECT_TRUE(v.isText());
    EXPECT_EQ(v.asText(), text);
  }
}

// 5373484 is the last day number accepted and 5373485 the first one refused above it; 0, the empty
// date, is refused as well. Inside the range both conversions must be exact inverses.
TEST(FieldDecodeTest, DayNumbersRoundTripOverTheWholeRange) {
  for (int32_t day : {1721426, 2299161, 2451545, 2460000, 5373484}) {
    int y, m, d;
    // ASSERT rather than EXPECT, as y, m and d have no value to go on with if the conversion
    // fails.
    ASSERT_TRUE(dateFromDayNumber(day, y, m, d));
    EXPECT_EQ(dayNumberFromDate(y, m, d), day);
  }
  int y, m, d;
  EXPECT_FALSE(dateFromDayNumber(0, y, m, d));
  EXPECT_FALSE(dateFromDayNumber(5373485, y, m, d));
}

// `stored` tells three outcomes apart: the value's bytes, a fill of '*', or the '#' that stood
// there before and shows that the field was left alone.
struct EncodeCase {
  const char* what;
  char letter;
  uint8_t length, decimals;
  Value value;
  EncodeStatus status;
  std::string stored;  // the field's bytes afterwards
};

// A value of the wrong type leaves the field untouched. One that is too wide fills a numeric text
// field with '*' (12345.678 needs eight characters at two decimals, the field has six), but leaves
// a binary integer untouched, having no bytes to spare for an overflow sign. Doubles going into
// integers lose their fraction towards zero, so -3.9 is stored as -3, and NaN counts as too wide.
TEST(FieldEncodeTest, EveryKindStoresWhatItAcceptsAndRefusesTheRest) {
  // Must be at least as long as the longest field in the table below, since each row cuts its old
  // content from it.
  const std::string before(16, '#');
  std::vector<EncodeCase> cases = {
      {"long text is cut", 'C', 5, 0, Value::text("abcdefg"), EncodeStatus::Done, "abcde"},
      {"short text is padded", 'C', 5, 0, Value::text("ab"), EncodeStatus::Done, "ab   "},
      {"number into character", 'C', 5, 0, Value::integer(5), EncodeStatus::DataTypeError, "#####"},
      {"price", 'N', 10, 2, Value::floating(13.59, 2), EncodeStatus::Done, "     13.59"},
      {"integer into decimals", 'N', 6, 2, Value::integer(7), EncodeStatus::Done, "  7.00"},
      {"too wide", 'N', 6, 2, Value::floating(12345.678, 3), EncodeStatus::DataWidthError,
       "******"},
      {"text into numeric", 'N', 6, 2, Value::text("1"), EncodeStatus::DataTypeError, "######"},
      {"I1 upper bound", 'I', 1, 0, Value::integer(127), EncodeStatus::Done, bytesOf(127, 1)},
      {"I1 past it", 'I', 1, 0, Value::integer(128), EncodeStatus::DataWidthError, "#"},
      {"I1 lower bound", 'I', 1, 0, Value::integer(-128), EncodeStatus::Done, bytesOf(-128, 1)},
      {"I2 past it", 'I', 2, 0, Value::integer(32768), EncodeStatus::DataWidthError, "##"},
      {"I3 bound", 'I', 3, 0, Value::integer(-8388608), EncodeStatus::Done, bytesOf(-8388608, 3)},
      {"I3 past it", 'I', 3, 0, Value::integer(8388608), EncodeStatus::DataWidthError, "###"},
      {"I4 from a double", 'I', 4, 0, Value::floating(-3.9, 1), EncodeStatus::Done, bytesOf(-3, 4)},
      {"I4 past it", 'I', 4, 0, Value::longInteger(2147483648LL), EncodeStatus::DataWidthError,
       "####"},
      {"I8 huge double", 'I', 8, 0, Value::floating(1e19, 0), EncodeStatus::DataWidthError,
       "########"},
      {"I8 NaN", 'I', 8, 0, Value::floating(std::nan(""), 0), EncodeStatus::DataWidthError,
       "########"},
      {"I8 long", 'I', 8, 0, Value::longInteger(-(1LL << 50)), EncodeStatus::Done,
       bytesOf(-(1LL << 50), 8)},
      {"text into integer", 'I', 4, 0, Value::text("1"), EncodeStatus::DataTypeError, "####"},
      {"date", 'D', 8, 0, Value::date(dayNumberFromDate(2024, 5, 7)), EncodeStatus::Done,
       "20240507"},
      {"empty date", 'D', 8, 0, Value::date(0), EncodeStatus::Done, "        "},
      {"3-byte date", 'D', 3, 0, Value::date(2451545), EncodeStatus::Done, bytesOf(2451545, 3)},
      {"text into date", 'D', 8, 0, Value::text("20240507"), EncodeStatus::DataTypeError,
       "########"},
      {"true", 'L', 1, 0, Value::logical(true), EncodeStatus::Done, "T"},
      {"false", 'L', 1, 0, Value::logical(false), EncodeStatus::Done, "F"},
      {"number into logical", 'L', 1, 0, Value::integer(1), EncodeStatus::DataTypeError, "#"},
  };
  for (const EncodeCase& c : cases) {
    SCOPED_TRACE(c.what);
    FieldDescription f = field(c.letter, c.length, c.decimals);
    std::string r = " " + before.substr(0, f.length);
    EncodeStatus status = encodeFieldBytes(f, reinterpret_cast<uint8_t*>(r.data()), c.value);
    EXPECT_EQ(status, c.status);
    EXPECT_EQ(r.substr(1), c.stored);
    EXPECT_EQ(r[0], ' ');  // the flag is the caller's business
  }
  // A raw double field takes an integer by converting it. The buffer is the flag plus eight bytes,
  // and memcpy reads the number back because it starts at byte 1, where a double is not aligned.
  double d = 0;
  std::string r(9, '\0');
  EXPECT_EQ(
      encodeFieldBytes(field('B', 8, 2), reinterpret_cast<uint8_t*>(r.data()), Value::integer(-7)),
      EncodeStatus::Done);
  std::memcpy(&d, r.data() + 1, 8);
  EXPECT_EQ(d, -7.0);
}

// The 10-byte form is decimal text, and the reader gathers its digits and passes over everything
// else, so " 1 x 2    " is block 12. The 4-byte form is a binary number, low byte first.
TEST(FieldEncodeTest, MemoBlockNumbersInBothFieldForms) {
  FieldDescription ten = field('M', 10);
  FieldDescription four = field('M', 4);
  struct Case {
    std::string bytes;
    uint64_t block;
  } reads[] = {{"        12", 12}, {"          ", 0}, {" 1 x 2    ", 12}, {"0000000007", 7}};
  for (const Case& c : reads) {
    std::string r = record(c.bytes);
    EXPECT_EQ(memoBlockNumber(ten, reinterpret_cast<const uint8_t*>(r.data())), c.block) << c.bytes;
  }
  // Starting from 'x' shows that all ten bytes are written. Block 0, meaning no memo, is stored as
  // blanks, which read back as 0; the largest 32-bit number has ten digits and fills the field
  // exactly.
  std::string r(11, 'x');
  storeMemoBlockNumber(ten, reinterpret_cast<uint8_t*>(r.data()), 0);
  EXPECT_EQ(r.substr(1), "          ");
  storeMemoBlockNumber(ten, reinterpret_cast<uint8_t*>(r.data()), 4294967295u);
  EXPECT_EQ(r.substr(1), "4294967295");
  std::string r4(5, 'x');
  storeMemoBlockNumber(four, reinterpret_cast<uint8_t*>(r4.data()), 0x01020304);
  EXPECT_EQ(r4.substr(1), std::string("\x04\x03\x02\x01", 4));
  EXPECT_EQ(memoBlockNumber(four, reinterpret_cast<const uint8_t*>(r4.data())), 0x01020304u);
}

// Fields kept as text become spaces, while the raw ones (3-byte date, 4-byte memo, integer and
// double) become zero bytes, because spaces there would read as some number.
TEST(FieldEncodeTest, TheBlankRecordHasSpacesAndZerosForRawNumbers) {
  TableDescription t;
  const std::pair<char, uint8_t> kinds[] = {{'C', 2},  {'N', 3}, {'D', 8}, {'D', 3}, {'L', 1},
                                            {'M', 10}, {'M', 4}, {'I', 2}, {'B', 8}};
  for (const auto& [letter, length] : kinds) {
    FieldDescription f = field(letter, length);
    // Replaces the offset of 1 that field() sets: fields lie one behind the other. The new
    // description already counts the flag's byte in recordLength, so the first field lands at 1
    // and the whole record comes to 42 bytes.
    f.offset = t.recordLength;
    t.recordLength += f.length;
    t.fields.push_back(f);
  }
  std::string r(t.recordLength, 'x');
  blankRecordBytes(t, reinterpret_cast<uint8_t*>(r.data()));
  std::string expected = " " + std::string(2 + 3 + 8, ' ') + std::string(3, '\0') + " " +
                         std::string(10, ' ') + std::string(4 + 2 + 8, '\0');
  EXPECT_EQ(r, expected);
}

}  // namespace
}  // namespace przelicz
