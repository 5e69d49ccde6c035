// Name rules that every file platform shares: separators, wildcards, the parts of a name and
// ASCII case. Case is ASCII only everywhere in the program: bytes outside A-Z and a-z (the
// code page's letters among them) are never changed.
#pragma once

#include <cstddef>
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

// One ASCII letter in upper or lower case; every other byte as it is.
constexpr char upperAscii(char c) {
  return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}
constexpr char lowerAscii(char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// The text with its ASCII letters in upper case, in lower case, or in the one `upper` asks.
std::string upperAscii(std::string_view text);
std::string lowerAscii(std::string_view text);
std::string withCase(std::string_view text, bool upper);

// Whether `text` begins with `prefix`, ASCII letters compared without regard to case.
bool startsWithIgnoringCase(std::string_view text, std::string_view prefix);

// Equality of two names with ASCII letters compared without regard to case.
bool equalsIgnoringCase(std::string_view a, std::string_view b);

// The longest part (a directory or file name) that the file systems of every platform hold
// in one entry.
inline constexpr size_t kMaxNamePart = 255;

// Why no file can have `name`, checked before anything is looked up: 123 (invalid name) for a
// name that holds a NUL byte, which every system call would take as the end of the name and
// so reach another file; 206 (name too long) for one with a part longer than kMaxNamePart
// bytes; 0 for a name that may be used. A name is never cut to fit.
int unusableNameCode(std::string_view name);

// The directory part of a slash-separated name (up to and including the last slash; empty
// when there is none) and the last part.
struct NameParts {
  std::string_view directory;
  std::string_view last;
};
NameParts splitName(std::string_view name);

// The last part of a name: what follows the last of `separators` (the whole name when it
// holds none).
std::string_view lastPart(std::string_view name, std::string_view separators = "/");

}  // namespace przelicz
