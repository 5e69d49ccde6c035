#include "platform/posix/posix_files_walk.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <utility>
#include <vector>

#include "platform/files.h"
#include "platform/posix/posix_files_errors.h"

namespace przelicz::posix_files {

namespace {

bool trustedLinkOwner(uid_t owner) { return owner == ::geteuid() || owner == 0; }

// The parts of a slash-separated name, in order; a name ending in a slash ends in ".", so
// that its last part is the folder itself.
std::vector<std::string> nameParts(std::string_view path) {
  std::vector<std::string> parts;
  size_t i = 0;
  while (i <= path.size()) {
    size_t slash = path.find('/', i);
    if (slash == std::string_view::npos) slash = path.size();
    if (slash > i) parts.emplace_back(path.substr(i, slash - i));
    i = slash + 1;
  }
  if (!path.empty() && path.back() == '/') parts.emplace_back(".");
  return parts;
}

// Reads the target of a link through a descriptor of the link itself; 0 or an OsCode.
int linkTarget(int link, std::string& target) {
  char buffer[PATH_MAX];
  ssize_t length = ::readlinkat(link, "", buffer, sizeof buffer);
  if (length < 0) return osCodeFromErrno(errno);
  if (static_cast<size_t>(length) >= sizeof buffer) return kOsFilenameTooLong;
  target.assign(buffer, static_cast<size_t>(length));
  return target.empty() ? kOsPathNotFound : kOsOk;
}

// Whether the link `link` (an O_PATH descriptor of the link itself, `st` its fstat) may be
// followed, and its target: only a trusted owner's link (else 5), and each link uses up one
// of `turnsLeft` (a chain longer than the kernel's limit is 3, as a loop would be).
int linkToFollow(int link, const struct stat& st, int& turnsLeft, std::string& target) {
  if (!trustedLinkOwner(st.st_uid)) return kOsAccessDenied;
  if (--turnsLeft < 0) return kOsPathNotFound;
  return linkTarget(link, target);
}

}  // namespace

Walked walkToFolder(int from, std::string_view path, int& turnsLeft) {
  Walked out;
  if (path.empty()) {
    out.error = kOsFileNotFound;
    return out;
  }
  if (path.size() >= PATH_MAX) {  // what the kernel would refuse to take as one name
    out.error = kOsFilenameTooLong;
    return out;
  }
  std::vector<std::string> parts = nameParts(path);
  std::reverse(parts.begin(), parts.end());  // the next part at the back
  const char* root = path[0] == '/' ? "/" : ".";
  int base = path[0] == '/' || from < 0 ? AT_FDCWD : from;
  out.folder.reset(::openat(base, root, O_PATH | O_DIRECTORY | O_CLOEXEC));
  if (out.folder.get() < 0) {
    out.error = osCodeFromErrno(errno);
    return out;
  }
  if (parts.empty()) parts.emplace_back(".");  // "/" itself
  while (parts.size() > 1) {
    std::string part = std::move(parts.back());
    parts.pop_back();
    if (part == ".") continue;
    Descriptor next(::openat(out.folder.get(), part.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
    if (next.get() < 0) {
      out.error = errno == ENOENT ? kOsPathNotFound : osCodeFromErrno(errno);
      return out;
    }
    struct stat st;
    if (::fstat(next.get(), &st) != 0) {
      out.error = osCodeFromErrno(errno);
      return out;
    }
    if (S_ISDIR(st.st_mode)) {
      out.folder = std::move(next);
      continue;
    }
    if (!S_ISLNK(st.st_mode)) {
      out.error = kOsPathNotFound;  // a file where a folder should be
      return out;
    }
    std::string target;
    if ((out.error = linkToFollow(next.get(), st, turnsLeft, target)) != kOsOk) return out;
    // The target's parts come next, walked from the folder that holds the link.
    if (target[0] == '/') {
      out.folder.reset(::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC));
      if (out.folder.get() < 0) {
        out.error = osCodeFromErrno(errno);
        return out;
      }
    }
    std::vector<std::string> inner = nameParts(target);
    parts.insert(parts.end(), inner.rbegin(), inner.rend());
  }
  out.last = parts.empty() ? "." : std::move(parts.back());
  return out;
}

LastPart lookAt(int folder, const std::string& last, Descriptor& held) {
  LastPart out;
  held.reset(::openat(folder, last.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
  if (held.get() < 0) {
    out.error = osCodeFromErrno(errno);
    return out;
  }
  if (::fstat(held.get(), &out.st) != 0) out.error = osCodeFromErrno(errno);
  return out;
}

Reached reachLastPart(const std::string& path, int& turnsLeft) {
  Reached out;
  out.walked = walkToFolder(-1, path, turnsLeft);
  for (;;) {
    if ((out.error = out.walked.error) != kOsOk) return out;
    Descriptor held;
    out.look = lookAt(out.walked.folder.get(), out.walked.last, held);
    if (out.look.error != kOsOk || !S_ISLNK(out.look.st.st_mode)) return out;
    std::string target;
    if ((out.error = linkToFollow(held.get(), out.look.st, turnsLeft, target)) != kOsOk) {
      return out;
    }
    Descriptor linkFolder = std::move(out.walked.folder);
    out.walked = walkToFolder(linkFolder.get(), target, turnsLeft);
  }
}

}  // namespace przelicz::posix_files
