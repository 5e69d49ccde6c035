// Doubles of the shapes that the differential tests of the value layer need, at random.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>

#include "value/extended.h"

namespace przelicz {

#if defined(__SANITIZE_ADDRESS__)
constexpr int kScale = 10;  // the sanitizer build runs unoptimised and instrumented
#else
constexpr int kScale = 1;
#endif

// A double of the shape that the differential test needs, chosen at random.
class ValueSource {
 public:
  explicit ValueSource(uint64_t seed) : random_(seed) {}

  double next(int decimals) {
    double v = 0;
    switch (random_() % 6) {
      case 0:  // an amount in hundredths, as a field or ROUND produces it
        v = ext::div(static_cast<double>(random_() % 100000000000ULL), 100.0);
        break;
      case 1: {  // any magnitude
        const double mantissa = 1.0 + static_cast<double>(random_() % 1000000007) / 1000000007.0;
        v = mantissa * std::pow(10.0, static_cast<int>(random_() % 36) - 13);
        break;
      }
      case 2:
      case 3: {  // a decimal half at the last shown place, and a few ulps around it
        const double scale = ext::powerOfTen(decimals);
        const double whole =
            static_cast<double>(random_() % (random_() % 2 ? 1000 : 10000000000ULL));
        v = ext::div(whole + 0.5, scale);
        for (int steps = static_cast<int>(random_() % 9) - 4; steps != 0;
             steps += steps > 0 ? -1 : 1) {
          v = std::nextafter(v, steps > 0 ? HUGE_VAL : 0.0);
        }
        break;
      }
      case 4: {  // any bit pattern: subnormals, infinities, NaN
        const uint64_t bits = random_();
        std::memcpy(&v, &bits, sizeof v);
        break;
      }
      case 5:  // whole numbers
        v = static_cast<double>(random_() % 100000000000000ULL);
        break;
    }
    return random_() % 2 ? -v : v;
  }
  uint64_t operator()() { return random_(); }

 private:
  std::mt19937_64 random_;
};

}  // namespace przelicz
