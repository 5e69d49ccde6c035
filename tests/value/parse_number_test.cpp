#include "value/parse_number.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <random>
#include <string>

#include "core/value.h"
#include "differential.h"
#include "value/extended.h"

namespace przelicz {
namespace {

ParsedNumber parse(const std::string& s) { return parseNumber(s.data(), s.size()); }

// parseNumber against the rule as it reads, field by field; the value to the bit.
void expectAsTheRule(const std::string& text) {
  // A copy of exactly the text's size, so that ASan sees a read past its end.
  const auto exact = std::make_unique<char[]>(text.size());
  std::memcpy(exact.get(), text.data(), text.size());
  const ParsedNumber got = parseNumber(exact.get(), text.size()),
                     rule = parseNumberReference(exact.get(), text.size());
  const auto bits = [](double v) {
    uint64_t b;
    std::memcpy(&b, &v, sizeof b);
    return b;
  };
  std::string shown = "bytes:";
  for (unsigned char c : text) shown += " " + std::to_string(c);
  EXPECT_EQ(got.isDouble, rule.isDouble) << shown;
  EXPECT_EQ(got.integer, rule.integer) << shown;
  EXPECT_EQ(bits(got.real), bits(rule.real)) << shown << " " << got.real << " " << rule.real;
  EXPECT_EQ(got.decimals, rule.decimals) << shown;
  EXPECT_EQ(got.width, rule.width) << shown;
  // VAL's shortcut for short integer texts, where it reads one.
  int32_t integer = 0;
  if (parseShortIntegerFast(exact.get(), text.size(), integer)) {
    EXPECT_FALSE(rule.isDouble) << shown;
    EXPECT_EQ(integer, rule.integer) << shown;
  }
}

TEST(ParseNumberTest, KindValueDecimalsAndWidth) {
  struct Case {
    std::string text;
    bool isDouble;
    double value;
    int decimals, width;
  } cases[] = {
      {"22", false, 22, 0, 2},
      {" 7", false, 7, 0, 2},
      {"", false, 0, 0, 0},
      {"zw", false, 0, 0, 2},
      {"22%", false, 22, 0, 3},
      {"7,5", false, 7, 0, 3},
      {"7.5", true, 7.5, 1, 1},
      {"-0.5", true, -0.5, 1, 2},
      {"-.5", true, -0.5, 1, 2},
      {".5", true, 0.5, 1, 1},
      {"     13.59", true, 13.59, 2, 7},
      {"**********", false, 0, 0, 10},  // the fill of a field that overflowed
      {"          ", false, 0, 0, 10},
      {"12 34.56", false, 12, 2, 5},  // decimals announced after the number's end
      {"1.2.3", true, 1.2, 3, 1},     // a second point ends the number
      {"1.5x", true, 1.5, 2, 1},
      {"5.", true, 5, 0, 2},
      {"+5", false, 5, 0, 2},
      {"- 5", false, 0, 0, 3},
      {"\t\n\v\f\r 3", false, 3, 0, 7},
      {"1234567890.5", true, 1234567890.5, 1, 10},
      {"12345678901.5", true, 12345678901.5, 1, 20},  // more than 10 integer positions
      {"-999999999.5", true, -999999999.5, 1, 20},
      {"    5           ", false, 5, 0, 10},  // 16 positions before the end
      {"9223372036854775807", false, 9223372036854775807.0, 0, 20},
      {"9223372036854775808", true, 9223372036854775808.0, 0, 20},  // no longer fits 64 bits
      {"-9223372036854775808", true, -9223372036854775808.0, 0, 20},
  };
  for (const Case& c : cases) {
    ParsedNumber p = parse(c.text);
    EXPECT_EQ(p.isDouble, c.isDouble) << '"' << c.text << '"';
    EXPECT_EQ(p.real, c.value) << '"' << c.text << '"';
    if (!c.isDouble) {
      EXPECT_EQ(static_cast<double>(p.integer), c.value) << '"' << c.text << '"';
    }
    EXPECT_EQ(p.decimals, c.decimals) << '"' << c.text << '"';
    EXPECT_EQ(p.width, c.width) << '"' << c.text << '"';
  }
}

// Every text of up to four bytes over the bytes that matter to the rule (each blank, the
// signs, the point, digits, a letter, a comma, NUL and 0xFF), and random texts of up to 24
// bytes: parseNumber gives what the rule gives, kind, value, decimals and width.
TEST(ParseNumberTest, AgreesWithTheRuleOnShortTexts) {
  const std::string alphabet{" \t\n\v\f\r-+.0179z,\0\xff", 17};
  std::string text;
  std::function<void(size_t)> every = [&](size_t length) {
    expectAsTheRule(text);
    if (text.size() == length) return;
    for (char c : alphabet) {
      text.push_back(c);
      every(length);
      text.pop_back();
    }
  };
  every(4);
  // Texts that the shortcut for ten bytes or fewer leaves to the rest of the rule, each
  // ending where a byte past the text would be read.
  for (const char* longer : {"            ", "12345678901", "  -123456789", "1234567890123456789",
                             "   12345678901234567890", "12345678.", "          +7"}) {
    expectAsTheRule(longer);
  }

  const DifferentialSeed seed(2024);
  std::mt19937_64 random(seed.value());
  const std::string likely = "0123456789012345678901234567890123456789.. -+\t,x";
  for (int round = 0; round < 300000; ++round) {
    text.assign(random() % 25, ' ');
    for (char& c : text) {
      c = random() % 8 ? likely[random() % likely.size()] : static_cast<char>(random());
    }
    expectAsTheRule(text);
  }
}

// The texts VAL's shortcut reads and those it leaves to parseNumber, at the edges of its
// argument: 1 and 9 bytes, nine digits either sign, a point anywhere after the digits, the
// blanks other than the space where the number would begin, and blanks alone.
TEST(ParseNumberTest, ShortIntegerTextsAsTheRuleReadsThem) {
  struct Case {
    std::string text;
    bool read;
  } cases[] = {
      {"7", true},           {"22", true},         {"7 ", true},
      {"zw", true},          {"999999999", true},  {"-99999999", true},
      {"+99999999", true},   {"        5", true},  {"         ", true},
      {" - 5", true},        {"-", true},          {"12%45,7x", true},
      {"1234567890", false}, {"", false},          {"5.", false},
      {"zw.", false},        {"12345678.", false}, {" \t5", false},
      {"\r5", false},        {"\v", false},        {".5", false},
      {"-.5", false},        {"5\t", true},        {std::string("\0005", 2), true},
  };
  for (const Case& c : cases) {
    int32_t value = -1;
    EXPECT_EQ(parseShortIntegerFast(c.text.data(), c.text.size(), value), c.read)
        << '"' << c.text << '"';
    expectAsTheRule(c.text);
  }
}

TEST(ParseNumberTest, DecimalsAreOneDivisionInExtendedPrecision) {
  // 1235 / 100 rounded once is the double nearest 12.35.
  EXPECT_EQ(parse("12.35").real, 12.35);
  EXPECT_EQ(parse("   -0.95").real, -0.95);
  // Past 18 digits the accumulator is a double, D = D * 10 + digit rounded at each digit:
  // close to the value, not always the nearest double.
  ParsedNumber wide = parse("123456789012345678901234567890");
  EXPECT_TRUE(wide.isDouble);
  EXPECT_EQ(wide.decimals, 0);
  EXPECT_NEAR(wide.real, 1.2345678901234568e29, 1.2345678901234568e29 * 0x1p-50);
  EXPECT_NEAR(parse("0.1234567890123456789012345").real, 0.12345678901234568, 0x1p-53);
}

TEST(ParseNumberTest, HundredsOfDigitsStillReadAsTheirValue) {
  std::string manyDecimals = "0." + std::string(400, '3');
  EXPECT_DOUBLE_EQ(parse(manyDecimals).real, 1.0 / 3);
  std::string manyIntegerDigits = "1" + std::string(400, '0') + ".5";
  EXPECT_TRUE(std::isinf(parse(manyIntegerDigits).real));
  EXPECT_EQ(parse("0." + std::string(400, '0') + "1").real, 0.0);
  for (const std::string& text : {manyDecimals, manyIntegerDigits, "-" + manyDecimals + "x.12",
                                  std::string(320, '9') + ".25", "1" + std::string(330, '0')}) {
    expectAsTheRule(text);
  }
}

// Random bytes of every length up to 40: the rule reads only inside the text, and a text
// that does not begin with a number (after blanks and a sign) reads as 0.
TEST(ParseNumberTest, ArbitraryBytesNeverFailAndNonNumbersReadAsZero) {
  std::mt19937_64 random(20240611);
  const char alphabet[] = "0123456789..--++  \t,eE*%x";
  for (int round = 0; round < 200000; ++round) {
    const size_t length = random() % 41;
    auto bytes = std::make_unique<char[]>(length);  // exact size, so ASan sees overreads
    const bool printable = round % 2 == 0;
    for (size_t i = 0; i < length; ++i) {
      bytes[i] =
          printable ? alphabet[random() % (sizeof alphabet - 1)] : static_cast<char>(random());
    }
    ParsedNumber p = parseNumber(bytes.get(), length);
    size_t i = 0;
    while (i < length && std::strchr(" \t\n\v\f\r", bytes[i]) && bytes[i] != 0) ++i;
    if (i < length && (bytes[i] == '-' || bytes[i] == '+')) ++i;
    const bool startsNumber =
        i < length && (std::isdigit(static_cast<unsigned char>(bytes[i])) ||
                       (bytes[i] == '.' && i + 1 < length &&
                        std::isdigit(static_cast<unsigned char>(bytes[i + 1]))));
    if (!startsNumber) {
      EXPECT_EQ(p.real, 0.0) << std::string(bytes.get(), length);
      EXPECT_EQ(p.integer, 0);
    }
    EXPECT_GE(p.width, 0);
    EXPECT_GE(p.decimals, 0);
  }
}

// Short digit texts agree with strtod to the last bit but for the rare double rounding.
TEST(ParseNumberTest, ShortNumbersAgreeWithStrtod) {
  std::mt19937_64 random(7);
  for (int round = 0; round < 100000; ++round) {
    std::string text = random() % 2 ? "-" : "";
    const int integerDigits = static_cast<int>(random() % 8);
    const int decimalDigits = static_cast<int>(random() % 8);
    for (int i = 0; i < integerDigits; ++i) text += static_cast<char>('0' + random() % 10);
    text += '.';
    for (int i = 0; i < decimalDigits; ++i) text += static_cast<char>('0' + random() % 10);
    const double expected = std::strtod(text.c_str(), nullptr);
    const double got = parse(text).real;
    EXPECT_LE(std::fabs(got - expected), std::fabs(expected) * 0x1p-52) << text;
  }
}

}  // namespace
}  // namespace przelicz
