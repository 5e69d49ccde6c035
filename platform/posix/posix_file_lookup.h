// How POSIX finds the file a program's name means: backslashes become slashes, and each part
// of the path that is not found as written is looked up without regard to ASCII case.
#pragma once

#include <string>
#include <string_view>

namespace przelicz {

// The path to use for `name`: each part resolved to the existing entry it means (the exact
// name when it exists, otherwise the single entry of its directory equal to it without
// regard to case). From the first part that cannot be resolved on, the rest is kept as
// written, so that a later system call reports it missing or creates it.
std::string resolvePosixPath(std::string_view name);

}  // namespace przelicz
