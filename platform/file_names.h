// Name rules that every file platform shares: separators, wildcards and comparison without
// regard to ASCII case.
#pragma once

#include <string>
#include <string_view>

namespace przelicz {

// The name with every backslash turned into a slash.
std::string withSlashes(std::string_view name);

// Whether the name holds * or ?.
bool hasWildcards(std::string_view name);

// Whether `name` matches `pattern` (* any run of characters, ? one character). A pattern
// ending in ".*" also matches names without a dot, as "*.*" matches every name.
bool matchesWildcards(std::string_view pattern, std::string_view name, bool ignoreCase);

// Equality of two names with ASCII letters compared without regard to case.
bool equalsIgnoringCase(std::string_view a, std::string_view b);

// The directory part of a slash-separated name (up to and including the last slash; empty
// when there is none) and the last part.
struct NameParts {
  std::string_view directory;
  std::string_view last;
};
NameParts splitName(std::string_view name);

}  // namespace przelicz
