// How the screen operations read their loosely typed arguments.
#pragma once

#include <algorithm>
#include <cstdint>

#include "core/value.h"

namespace przelicz {

// The integer part of a number (the fraction dropped towards zero), held to the range of a
// 16-bit screen coordinate. Needs a numeric value.
inline int screenCoordinate(const Value& v) {
  return static_cast<int>(std::clamp<int64_t>(v.asInt64(), INT16_MIN, INT16_MAX));
}

}  // namespace przelicz
