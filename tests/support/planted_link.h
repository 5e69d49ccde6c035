// Symbolic links planted by another user, for the tests of files the program creates in
// folders that several users may write to. POSIX only.
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>

namespace przelicz::testing {

// A user other than the one running the tests, to own planted links: `nobody`, when the
// tests run as root (only root may give a link away); none otherwise.
std::optional<uid_t> otherUser();

// The message for a test skipped because there is no other user.
inline constexpr const char* kNeedsRoot =
    "needs root, to plant a symbolic link owned by another user (nobody)";

// Makes `path` a symbolic link to `target`, owned by `owner` (as `chown -h` does). Fails the
// test when that is not possible.
void plantLink(const std::string& target, const std::string& path, uid_t owner);

}  // namespace przelicz::testing
