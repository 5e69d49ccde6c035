// The one-pass reader of numeric field text (parseFieldDecimalFast, and parseFieldDecimal that
// chooses) against the text-to-number rule as it reads (parseFieldDecimalReference).
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <random>
#include <string>

#include "differential.h"
#include "value/parse_number.h"

namespace przelicz {
namespace {

// The value parseFieldDecimal gives `text` is the rule's to the last bit; `usual` texts are
// also read by the fast reader itself. The readers get the text in a heap block of exactly
// its length, so that the address sanitizer sees a read past its end.
void expectTheRule(const std::string& text, uint32_t decimals, bool usual) {
  const std::unique_ptr<char[]> exact(new char[text.size()]);
  std::memcpy(exact.get(), text.data(), text.size());
  const double expected = parseFieldDecimalReference(exact.get(), text.size());
  double fast = 0.0;
  const bool applied = parseFieldDecimalFast(exact.get(), text.size(), decimals, fast);
  if (usual) {
    ASSERT_TRUE(applied) << '"' << text << "\" in N" << text.size() << "," << decimals;
  }
  const double got = parseFieldDecimal(exact.get(), text.size(), decimals);
  ASSERT_EQ(std::memcmp(&got, &expected, sizeof got), 0)
      << '"' << text << "\" in N" << text.size() << "," << decimals << ": " << got << " instead of "
      << expected << (applied ? " (fast)" : "");
}

// Every place of the digit run and of a minus before it, in fields of every length from 1
// to 20 with 0 to 4 decimals (so the first byte that is not a blank at every position, on
// either side of the last eight bytes, and runs that cross into them), and in each such text
// each byte replaced in turn by one of those that a reader of the usual shape could take
// for a blank, a digit, the point or the sign.
TEST(FieldDecimalDifferentialTest, EveryPlaceOfTheDigitsAndEveryOddByte) {
  const std::string odd(" -+.5\t\0/:,\x10\x1d\x3e\x7f\x80\xb0\xff", 17);
  const DifferentialSeed seed(11);
  std::mt19937_64 random(seed.value());
  for (uint32_t length = 1; length <= 20; ++length) {
    for (uint32_t decimals = 0; decimals <= 4; ++decimals) {
      if (decimals > 0 && decimals + 1 > length) continue;
      const uint32_t point = decimals > 0 ? length - decimals - 1 : length;
      for (uint32_t digits = 0; digits <= point; ++digits) {
        for (const bool minus : {false, true}) {
          if (minus && digits == point) continue;
          std::string text(length, ' ');
          for (uint32_t at = point - digits; at < point; ++at) {
            text[at] = static_cast<char>('0' + random() % 10);
          }
          if (minus) text[point - digits - 1] = '-';
          if (decimals > 0) {
            text[point] = '.';
            for (uint32_t at = point + 1; at < length; ++at) {
              text[at] = static_cast<char>('0' + random() % 10);
            }
          }
          const bool usual = decimals >= 1 && decimals <= 3 && length <= 19;
          ASSERT_NO_FATAL_FAILURE(expectTheRule(text, decimals, usual));
          for (uint32_t at = 0; at < length; ++at) {
            for (const char byte : odd) {
              std::string changed = text;
              changed[at] = byte;
              ASSERT_NO_FATAL_FAILURE(expectTheRule(changed, decimals, false));
            }
          }
        }
      }
    }
  }
}

// Texts of the usual field shape (blanks, a minus, digits, the point in its place, the
// decimals) and of shapes one or two bytes away from it (the bytes next to the digits, the
// blank and the minus among them), in fields of every length and 0 to 4 decimals: whatever
// the text, the value is the rule's to the last bit, and the usual shape does take the
// shorter road where it is meant to.
TEST(FieldDecimalDifferentialTest, FastReaderIsTheRuleToTheLastBit) {
  const DifferentialSeed seed(7);
  std::mt19937_64 random(seed.value());
  const std::string alphabet(" -+.*\t0123456789x\0/:,\x10\x7f\xb0\xff", 25);
  for (int i = 0; i < 400000; ++i) {
    const uint32_t length = static_cast<uint32_t>(1 + random() % 20);
    const uint32_t decimals = static_cast<uint32_t>(random() % 5);
    std::string text(length, ' ');
    const int point =
        decimals > 0 ? static_cast<int>(length - decimals - 1) : static_cast<int>(length);
    const int digits = point < 1 ? 0 : static_cast<int>(random() % (point + 1));
    for (int at = point - digits; at < point; ++at)
      text[at] = static_cast<char>('0' + random() % 10);
    if (digits < point && random() % 3 == 0) text[point - digits - 1] = '-';
    if (decimals > 0 && point >= 0) {
      text[point] = '.';
      for (int at = point + 1; at < static_cast<int>(length); ++at) {
        text[at] = static_cast<char>('0' + random() % 10);
      }
    }
    const bool plain = random() % 4 != 0;
    if (!plain) {
      for (int changes = 1 + static_cast<int>(random() % 2); changes > 0; --changes) {
        text[random() % length] = random() % 8 == 0 ? static_cast<char>(random() % 256)
                                                    : alphabet[random() % alphabet.size()];
      }
    }

    const bool usual = plain && point >= 0 && decimals >= 1 && decimals <= 3 && length <= 19;
    ASSERT_NO_FATAL_FAILURE(expectTheRule(text, decimals, usual));
  }
}

// The two-load reader of the usual field (readFieldDecimalWord, inside parseFieldDecimal and
// parseFieldDecimalFast) at the edges of its argument: fields of 7 to 17 bytes with 0 to 4
// decimals, holding the widest text that fits the last eight bytes (with and without a
// minus), one that begins just before them, one that fills the field, a minus right before
// the point, one digit, zero and minus zero, and each of those with every byte value in turn
// at every place. Where it reads a text, the value is the rule's to the last bit; it reads
// every unchanged text in fields of 8 to 16 bytes with 1 to 3 decimals.
TEST(FieldDecimalDifferentialTest, TheWordReaderOnEveryByteAtEveryPlace) {
  const DifferentialSeed seed(13);
  std::mt19937_64 random(seed.value());
  for (uint32_t length = 7; length <= 17; ++length) {
    for (uint32_t decimals = 0; decimals <= 4; ++decimals) {
      if (decimals + 1 >= length) continue;
      const uint32_t point = length - decimals - 1;
      const bool inDomain = length >= 8 && length <= 16 && decimals >= 1 && decimals <= 3;
      // The integer digits that still lie within the last eight bytes.
      const uint32_t room = 7 - decimals;
      struct Shape {
        uint32_t digits;  // before the point
        bool minus;
        bool zero;  // all digits 0
      };
      const Shape shapes[] = {
          {room, false, false},     {room - 1, true, false}, {0, true, false},
          {1, false, false},        {1, true, true},         {1, false, true},
          {room + 1, false, false}, {room, true, false},     {point, false, false},
          {point - 1, true, false}, {point - 1, false, true}};
      for (const Shape& shape : shapes) {
        if (shape.digits + shape.minus > point) continue;
        std::string text(length, ' ');
        auto digit = [&] { return static_cast<char>(shape.zero ? '0' : '1' + random() % 9); };
        for (uint32_t at = point - shape.digits; at < point; ++at) text[at] = digit();
        if (shape.minus) text[point - shape.digits - 1] = '-';
        if (decimals > 0) text[point] = '.';
        for (uint32_t at = point + 1; at < length; ++at) text[at] = digit();
        const bool itsShape = inDomain;
        double value = 0.0;
        EXPECT_EQ(readFieldDecimalWord(text.data(), length, decimals, value) ||
                      readFieldDecimalAcross(text.data(), length, decimals, value),
                  itsShape)
            << '"' << text << "\" in N" << length << "," << decimals;
        ASSERT_NO_FATAL_FAILURE(expectTheRule(text, decimals, decimals >= 1 && decimals <= 3));
        for (uint32_t at = 0; at < length; ++at) {
          for (int byte = 0; byte < 256; ++byte) {
            std::string changed = text;
            changed[at] = static_cast<char>(byte);
            const double expected = parseFieldDecimalReference(changed.data(), length);
            for (const auto reader : {readFieldDecimalWord, readFieldDecimalAcross}) {
              if (reader(changed.data(), length, decimals, value)) {
                ASSERT_EQ(std::memcmp(&value, &expected, sizeof value), 0)
                    << '"' << changed << "\" in N" << length << "," << decimals << ": " << value
                    << " instead of " << expected;
              }
            }
            ASSERT_NO_FATAL_FAILURE(expectTheRule(changed, decimals, false));
          }
        }
      }
    }
  }
}

}  // namespace
}  // namespace przelicz
