/*
 * Finds an unprivileged owner for planted links, and creates a link before handing it to that
 * owner.
 */
#include <gtest/gtest.h>
#include <pwd.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "support/planted_link.h"

namespace przelicz::testing {

std::optional<uid_t> otherUser() {
  if (::geteuid() != 0) return std::nullopt;
  const passwd* nobody = ::getpwnam("nobody");
  if (!nobody || nobody->pw_uid == 0) return std::nullopt;
  return nobody->pw_uid;
}

void plantLink(const std::string& target, const std::string& path, uid_t owner) {
  ASSERT_EQ(::symlink(target.c_str(), path.c_str()), 0) << path << ": " << std::strerror(errno);
  // lchown changes the link itself rather than its target, and a group of -1 leaves the group
  // alone.
  ASSERT_EQ(::lchown(path.c_str(), owner, static_cast<gid_t>(-1)), 0)
      << path << ": " << std::strerror(errno);
}

}  // namespace przelicz::testing
