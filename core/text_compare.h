// `=` on texts, as every routine of the library compares texts with it.
#pragma once

#include <string_view>

#include "core/settings.h"

namespace przelicz {

// `a = b` on texts under the exact-comparison setting. With it off (a fresh process, and the
// program never turns it on): true when `b` is empty or `a` begins with `b`, byte for byte,
// so a text shorter than `b` never equals it. With it on: true only when both texts have the
// same length and bytes, as `a == b` always is.
inline bool textEquals(const Settings& settings, std::string_view a, std::string_view b) {
  return settings.exact ? a == b : a.starts_with(b);
}

}  // namespace przelicz
