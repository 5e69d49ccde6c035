#include "value/extended.h"

#include <array>
#include <cstddef>
#include <limits>

#include "value/powers_of_ten.h"

namespace przelicz::ext {

double powerOfTen(long long k) {
  if (k < 0) k = 0;
  if (k >= static_cast<long long>(kPowersOfTen.size()))
    return std::numeric_limits<double>::infinity();
  return kPowersOfTen[static_cast<size_t>(k)];
}

}  // namespace przelicz::ext
