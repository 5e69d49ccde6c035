// libFuzzer target over the fast routes of the value layer: each input is held against one
// pair, the fast route and its reference (value/README.md lists them), and the two must give
// the same bytes or bits wherever the fast route takes the input.
//
// Input: byte 0 chooses the pair (its value modulo 8), byte 1 a parameter (decimals, field
// length, places, kind), and the rest is the payload: the text for the readers, the bits of
// one or two doubles (little-endian, missing bytes zero) for the others.
//   0 parseNumber, parseShortIntegerFast / parseNumberReference
//                                                 the payload as a text
//   1 parseFieldDecimal(Fast), readFieldDecimalWord, readFieldDecimalAcross
//     / parseFieldDecimalReference
//                                                 the payload as a field of byte1 % 5 decimals
//   2 numberToFieldText(Fast) / ...Reference      a double or integer; length, decimals, width;
//                                                 byte 11 odd: the double as a price
//   3 ext::mul / ext::mulReference                two doubles
//   4 ext::add / ext::addReference                two doubles
//   5 roundDecimal / roundDecimalReference        a double, places byte1 % 12 - 3
//   6 ext::divideByPowerOfTen / ext::divReference a double, k = byte1 % 4
//     ext::div / ext::divReference                by 10^k, or by the second double (byte1 & 4)
//   7 multiply, divide, addConstant, ROUND        (byte1 % 4) on two values whose kinds byte1's
//     (Fast and the choice) / ...Reference        other bits and bytes 16 and 17 choose, made
//                                                 of the two doubles; decimals setting byte 18
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "core/numeric_context.h"
#include "core/value.h"
#include "value/arithmetic.h"
#include "value/decimal_rounding.h"
#include "value/extended.h"
#include "value/field_text.h"
#include "value/parse_number.h"

using namespace przelicz;

namespace {

[[noreturn]] void differ(const char* pair, double a, double b) {
  std::fprintf(stderr, "%s: the fast route and the reference differ (%a, %a)\n", pair, a, b);
  std::abort();
}

bool sameBits(double a, double b) {
  return std::bit_cast<uint64_t>(a) == std::bit_cast<uint64_t>(b);
}

double doubleAt(const uint8_t* data, size_t size, size_t at) {
  uint64_t bits = 0;
  for (size_t i = 0; i < 8 && at + i < size; ++i) bits |= uint64_t{data[at + i]} << (8 * i);
  return std::bit_cast<double>(bits);
}

void readers(const uint8_t* payload, size_t size, uint8_t parameter, bool asField) {
  // A block of exactly the payload's size, so that the sanitizer sees a read past its end.
  const auto text = std::make_unique<char[]>(size == 0 ? 1 : size);
  if (size != 0) std::memcpy(text.get(), payload, size);
  if (!asField) {
    const ParsedNumber fast = parseNumber(text.get(), size);
    const ParsedNumber reference = parseNumberReference(text.get(), size);
    if (fast.isDouble != reference.isDouble || fast.integer != reference.integer ||
        !sameBits(fast.real, reference.real) || fast.decimals != reference.decimals ||
        fast.width != reference.width) {
      differ("parseNumber", fast.real, reference.real);
    }
    int32_t integer;
    if (parseShortIntegerFast(text.get(), size, integer) &&
        (reference.isDouble || integer != reference.integer)) {
      differ("parseShortIntegerFast", integer, reference.real);
    }
    return;
  }
  const uint32_t decimals = parameter % 5;
  const double reference = parseFieldDecimalReference(text.get(), size);
  double fast;
  if (parseFieldDecimalFast(text.get(), size, decimals, fast) && !sameBits(fast, reference)) {
    differ("parseFieldDecimalFast", fast, reference);
  }
  if (readFieldDecimalWord(text.get(), size, decimals, fast) && !sameBits(fast, reference)) {
    differ("readFieldDecimalWord", fast, reference);
  }
  if (readFieldDecimalAcross(text.get(), size, decimals, fast) && !sameBits(fast, reference)) {
    differ("readFieldDecimalAcross", fast, reference);
  }
  const double chosen = parseFieldDecimal(text.get(), size, decimals);
  if (!sameBits(chosen, reference)) differ("parseFieldDecimal", chosen, reference);
}

// A price as ROUND or a field leaves it, from the payload's double taken as whole hundredths
// (below 10^9, the sign from bit 63), moved by -4 to 4 ulps: the edges of the price route's
// whole-number test.
double priceAt(double bitsOf, uint8_t steps) {
  const uint64_t bits = std::bit_cast<uint64_t>(bitsOf);
  double x = ext::div(static_cast<double>(bits % 1000000000), 100.0);
  for (int i = steps % 9 - 4; i != 0; i += i > 0 ? -1 : 1) {
    x = std::nextafter(x, i > 0 ? HUGE_VAL : 0.0);
  }
  return (bits >> 63) != 0 ? -x : x;
}

void fieldText(const uint8_t* payload, size_t size, uint8_t parameter) {
  // Byte 9, when present and odd, makes the double a price (priceAt).
  const bool price = size > 9 && (payload[9] & 1) != 0;
  const double x =
      price ? priceAt(doubleAt(payload, size, 0), payload[9] >> 1) : doubleAt(payload, size, 0);
  const int length = 1 + (size > 8 ? payload[8] % 40 : 10);
  const int decimals = parameter % 13 - 1;  // -1 counts as 0
  Value v;
  switch ((parameter >> 4) % 4) {
    case 0:
      v = Value::floating(x, 10, 2);
      break;
    case 1:
      v = Value::floating(x, 99, 2);  // the width that never fits
      break;
    case 2:
      v = Value::integer(static_cast<int32_t>(std::bit_cast<uint64_t>(x)));
      break;
    default:
      v = Value::longInteger(static_cast<int64_t>(std::bit_cast<uint64_t>(x)));
      break;
  }
  char fast[64], reference[64], chosen[64];
  const bool referenceFits = numberToFieldTextReference(v, reference, length, decimals);
  const FastFieldText outcome = numberToFieldTextFast(v, fast, length, decimals);
  if (outcome != FastFieldText::Declined &&
      ((outcome == FastFieldText::Fitted) != referenceFits ||
       std::memcmp(fast, reference, static_cast<size_t>(length)) != 0)) {
    differ("numberToFieldTextFast", x, static_cast<double>(length));
  }
  const bool chosenFits = numberToFieldText(v, chosen, length, decimals);
  if (chosenFits != referenceFits ||
      std::memcmp(chosen, reference, static_cast<size_t>(length)) != 0) {
    differ("numberToFieldText", x, static_cast<double>(length));
  }
}

// The numeric operations' view of a process: a decimals setting and a handler whose answer
// is NIL.
class FuzzContext final : public NumericContext {
 public:
  explicit FuzzContext(int setting) : NumericContext(frames_, decimals_), decimals_(setting) {}
  Value raiseSubstitutable(const ErrorSpec&) override { return Value(); }

 private:
  CallFrames frames_;
  int decimals_;
};

// A value of the kind `selector` chooses, made of the bits of x: mostly the kinds the fast
// routes take (floating-point numbers, and integers among them the divisors and places).
Value valueOf(uint8_t selector, double x) {
  static const int32_t kSmall[] = {0, 1, 2, 3, 10, 100, 1000, -100};
  const uint64_t bits = std::bit_cast<uint64_t>(x);
  switch (selector % 8) {
    case 0:
    case 1:
    case 2:
      return Value::floating(
          x, static_cast<uint16_t>(selector >> 3 == 31 ? UINT16_MAX : selector >> 3));
    case 3:
      return Value::integer(kSmall[bits % 8]);
    case 4:
      return Value::integer(static_cast<int32_t>(bits));
    case 5:
      return Value::longInteger(static_cast<int64_t>(bits));
    case 6:
      return Value::date(static_cast<int32_t>(bits));
    default:
      return bits % 2 ? Value() : Value::text(bits % 4 == 1 ? "A" : "ab");
  }
}

void valueArithmetic(const uint8_t* payload, size_t size, uint8_t parameter, double x, double y) {
  const auto byteAt = [&](size_t at) { return at < size ? payload[at] : uint8_t{0}; };
  FuzzContext ctx(static_cast<int8_t>(byteAt(18)) < 100 ? byteAt(18) % 20 : 70000);
  const Value a = valueOf(byteAt(16), x), b = valueOf(byteAt(17), y);
  const int16_t n = static_cast<int16_t>(b.asInt64());
  inner::FloatingResult fast{};
  bool took = false;
  Value reference, chosen;
  switch (parameter % 4) {
    case 0:
      took = inner::multiplyFast(a, b, fast);
      reference = inner::multiplyReference(ctx, a, b);
      chosen = inner::multiply(ctx, a, b);
      break;
    case 1:
      took = inner::divideFast(ctx, a, b, fast);
      reference = inner::divideReference(ctx, a, b);
      chosen = inner::divide(ctx, a, b);
      break;
    case 2:
      took = inner::addConstantFast(a, n, fast);
      reference = inner::addConstantReference(ctx, a, n);
      chosen = inner::addConstant(ctx, a, n);
      break;
    default:
      took = inner::ROUNDFast(a, b, fast);
      reference = inner::ROUNDReference(ctx, a, b);
      chosen = inner::ROUND(ctx, a, b);
      break;
  }
  if (took && !Value::floating(fast.value, fast.decimals).identical(reference)) {
    differ("the value arithmetic's fast route", x, y);
  }
  if (!chosen.identical(reference)) differ("the value arithmetic's choice", x, y);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  const uint8_t parameter = data[1];
  const uint8_t* payload = data + 2;
  const size_t rest = size - 2;
  const double a = doubleAt(payload, rest, 0), b = doubleAt(payload, rest, 8);
  switch (data[0] % 8) {
    case 0:
    case 1:
      readers(payload, rest, parameter, data[0] % 8 == 1);
      break;
    case 2:
      fieldText(payload, rest, parameter);
      break;
    case 3:
      if (!sameBits(ext::mul(a, b), ext::mulReference(a, b))) differ("ext::mul", a, b);
      break;
    case 4:
      if (!sameBits(ext::add(a, b), ext::addReference(a, b))) differ("ext::add", a, b);
      break;
    case 5: {
      // The reference's domain: finite and not zero.
      const int32_t places = parameter % 12 - 3;
      if (a != 0.0 && std::isfinite(a) &&
          !sameBits(roundDecimal(a, places), roundDecimalReference(a, places))) {
        differ("roundDecimal", a, places);
      }
      break;
    }
    case 6: {
      const int k = parameter % 4;
      const double divisor = (parameter & 4) != 0 ? b : ext::powerOfTen(k);
      if (!sameBits(ext::div(a, divisor), ext::divReference(a, divisor))) {
        differ("ext::div", a, divisor);
      }
      // divideByPowerOfTen's domain: finite, with a normal quotient (or zero).
      if (std::isfinite(a) && (a == 0.0 || std::fabs(a) >= 0x1p-1000) &&
          !sameBits(ext::divideByPowerOfTen(a, k), ext::divReference(a, ext::powerOfTen(k)))) {
        differ("ext::divideByPowerOfTen", a, k);
      }
      break;
    }
    case 7:
      valueArithmetic(payload, rest, parameter, a, b);
      break;
  }
  return 0;
}
