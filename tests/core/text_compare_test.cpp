/*
 * Runs `textEquals` over one table of text pairs, comparing each pair twice through the same
 * `Settings` object, first with `exact` off and then with it on.
 */
#include "core/text_compare.h"

#include <gtest/gtest.h>

namespace przelicz {
namespace {

// With `exact` off, `b` only has to begin `a`, so the order counts: "abc" equals "", but "" does
// not equal "a". With it on, even the trailing space in "T " makes a difference.
TEST(TextCompareTest, EqualsIsThePrefixTestUnlessExactComparisonIsOn) {
  const struct {
    std::string_view a, b;
    bool prefix, exact;
  } cases[] = {
      {"ROB\\AS", "ROB\\", true, false},
      {"ROB\\", "ROB\\", true, true},
      {"RO", "ROB\\", false, false},
      {"abc", "", true, false},
      {"", "", true, true},
      {"", "a", false, false},
      {"Tak", "T", true, false},
      {"tak", "T", false, false},
      {"T ", "T", true, false},
      {std::string_view("a\0b", 3), "a", true, false},
  };
  Settings settings;
  for (const auto& c : cases) {
    settings.exact = false;
    EXPECT_EQ(textEquals(settings, c.a, c.b), c.prefix) << c.a << " = " << c.b;
    settings.exact = true;
    EXPECT_EQ(textEquals(settings, c.a, c.b), c.exact) << c.a << " = " << c.b << " (exact)";
  }
}

}  // namespace
}  // namespace przelicz
