/*
 * Matches, case-folds and splits names as plain bytes, without looking anything up on disk.
 * Comparisons that ignore case fold each byte through the one-character upperAscii, so bytes
 * outside the ASCII letters must agree exactly. The splitting functions return views into the
 * caller's text, which must outlive them; the slash and case conversions return new strings.
 */
#include "platform/file_names.h"

#include <algorithm>

#include "platform/files.h"

namespace przelicz {

namespace {

bool sameChar(char a, char b, bool ignoreCase) {
  return ignoreCase ? upperAscii(a) == upperAscii(b) : a == b;
}

bool globMatch(std::string_view p, std::string_view s, bool ignoreCase) {
  // Iterative matching with one back-track point: linear in practice and never recursive,
  // so hostile patterns cannot exhaust the stack.
  size_t pi = 0, si = 0, starP = std::string_view::npos, starS = 0;
  while (si < s.size()) {
    if (pi < p.size() && p[pi] == '*') {
      // The star first matches nothing. A later star replaces an earlier one, as lengthening the
      // earlier run could not find a match that the later one misses.
      starP = pi++;
      starS = si;
    } else if (pi < p.size() && (p[pi] == '?' || sameChar(p[pi], s[si], ignoreCase))) {
      ++pi;
      ++si;
    } else if (starP != std::string_view::npos) {
      // Lengthens the star's run by one character and retries what follows it: for "*ab" on "aab",
      // 'b' fails at index 1, so starS becomes 1 and "ab" matches from there.
      pi = starP + 1;
      si = ++starS;
    } else {
      return false;
    }
  }
  while (pi < p.size() && p[pi] == '*') ++pi;
  return pi == p.size();
}

}  // namespace

std::string withSlashes(std::string_view name) {
  std::string out(name);
  std::replace(out.begin(), out.end(), '\\', '/');
  return out;
}

bool hasWildcards(std::string_view name) {
  return name.find_first_of("*?") != std::string_view::npos;
}

bool matchesWildcards(std::string_view pattern, std::string_view name, bool ignoreCase) {
  if (globMatch(pattern, name, ignoreCase)) return true;
  // "abc.*" fails on "abc" above for want of a dot, so the name is tried against "abc" alone.
  if (pattern.size() >= 2 && pattern.substr(pattern.size() - 2) == ".*" &&
      name.find('.') == std::string_view::npos) {
    return globMatch(pattern.substr(0, pattern.size() - 2), name, ignoreCase);
  }
  return false;
}

std::string upperAscii(std::string_view text) { return withCase(text, true); }

std::string lowerAscii(std::string_view text) { return withCase(text, false); }

std::string withCase(std::string_view text, bool upper) {
  std::string out(text);
  for (char& c : out) c = upper ? upperAscii(c) : lowerAscii(c);
  return out;
}

bool startsWithIgnoringCase(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() && equalsIgnoringCase(text.substr(0, prefix.size()), prefix);
}

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (upperAscii(a[i]) != upperAscii(b[i])) return false;
  }
  return true;
}

NameParts splitName(std::string_view name) {
  std::string_view last = lastPart(name);
  return {name.substr(0, name.size() - last.size()), last};
}

std::string_view lastPart(std::string_view name, std::string_view separators) {
  size_t separator = name.find_last_of(separators);
  return separator == std::string_view::npos ? name : name.substr(separator + 1);
}

int unusableNameCode(std::string_view name) {
  if (name.find('\0') != std::string_view::npos) return kOsInvalidName;
  size_t partStart = 0;
  for (size_t i = 0; i <= name.size(); ++i) {
    // Running i up to name.size() measures the last part too, and testing the size first keeps
    // name[i] in range.
    if (i == name.size() || name[i] == '/' || name[i] == '\\') {
      if (i - partStart > kMaxNamePart) return kOsFilenameTooLong;
      partStart = i + 1;
    }
  }
  return kOsOk;
}

}  // namespace przelicz
