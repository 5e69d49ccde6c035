// What the differential tests of the value layer share: the seed of their random inputs,
// the doubles of special shape that every pair of ways must agree on, and how a double is
// compared and shown.
#pragma once

#include <gtest/gtest.h>

#include <bit>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <string>

#include "value/extended.h"

namespace przelicz {

// The seed of one differential test: its own fixed seed, or, with PRZELICZ_SEED set in the
// environment (a number, decimal or 0x hexadecimal), one made from that and its own, so
// that a long soak can run the tests again and again on new inputs:
//   for s in $(seq 1 1000); do PRZELICZ_SEED=$s ctest --test-dir build -R Differential; done
// Every failure of the test while the seed exists shows PRZELICZ_SEED, so it can be run again.
class DifferentialSeed {
 public:
  explicit DifferentialSeed(uint64_t own)
      : value_(fromEnvironment(own)), trace_(__FILE__, __LINE__, describe()) {}
  uint64_t value() const { return value_; }

 private:
  static const char* environment() { return std::getenv("PRZELICZ_SEED"); }
  static uint64_t fromEnvironment(uint64_t own) {
    const char* text = environment();
    if (text == nullptr || *text == '\0') return own;
    // Each test keeps a stream of its own for one environment seed.
    return own ^ (std::strtoull(text, nullptr, 0) * 0x9E3779B97F4A7C15ULL);
  }
  std::string describe() const {
    const char* text = environment();
    return "random inputs from seed " + std::to_string(value_) +
           " (PRZELICZ_SEED=" + (text != nullptr && *text != '\0' ? text : "unset") + ")";
  }

  uint64_t value_;
  ::testing::ScopedTrace trace_;
};

// Doubles of every special shape: zeros, infinities, NaN, the smallest subnormal and the
// edges of the normals, the largest double, and values at the ends of the exponent
// distances and products the fast routes treat apart.
inline constexpr double kSpecialDoubles[] = {0.0,
                                             -0.0,
                                             HUGE_VAL,
                                             -HUGE_VAL,
                                             std::numeric_limits<double>::quiet_NaN(),
                                             std::numeric_limits<double>::denorm_min(),
                                             -std::numeric_limits<double>::denorm_min(),
                                             DBL_MIN,
                                             -DBL_MIN,
                                             0x0.fffffffffffffp-1022,  // the largest subnormal
                                             DBL_MAX,
                                             -DBL_MAX,
                                             1.0,
                                             -1.0,
                                             ext::kOnePlusUlp,
                                             0x1p-537,
                                             0x1p511,
                                             0x1.fffffffffffffp511,
                                             1.1,
                                             0.5,
                                             0.22,
                                             100.0,
                                             0x1p-10,
                                             0x1p10,
                                             0x1p11,
                                             -0x1p-11};

inline bool sameBits(double a, double b) {
  return std::bit_cast<uint64_t>(a) == std::bit_cast<uint64_t>(b);
}

// A double as its shortest exact decimal and its bits in hexadecimal.
inline std::string shown(double x) {
  char text[64];
  std::snprintf(text, sizeof text, "%.17g (%a)", x, x);
  return text;
}

}  // namespace przelicz
