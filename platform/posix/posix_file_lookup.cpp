#include "platform/posix/posix_file_lookup.h"

#include <dirent.h>
#include <sys/stat.h>

#include <optional>

#include "platform/file_names.h"
#include "platform/posix/posix_files.h"

namespace przelicz {

namespace {

bool entryExists(const std::string& path) {
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0;
}

// The single entry of `directory` equal to `part` without regard to case, if there is one.
// A folder that may be searched but not listed (execute without read permission) cannot be
// scanned; there the upper- and the lower-case form of the name are tried directly, so that
// a file found by one of them is found by every lookup of the name in any case.
std::optional<std::string> uniqueEntryIgnoringCase(const std::string& directory,
                                                   std::string_view part) {
  DIR* dir = ::opendir(directory.empty() ? "." : directory.c_str());
  if (!dir) {
    for (bool upper : {true, false}) {
      std::string name = withCase(part, upper);
      if (entryExists(directory + name)) return name;
    }
    return std::nullopt;
  }
  std::optional<std::string> found;
  int matches = 0;
  while (dirent* entry = ::readdir(dir)) {
    if (equalsIgnoringCase(entry->d_name, part)) {
      if (++matches > 1) break;
      found = entry->d_name;
    }
  }
  ::closedir(dir);
  if (matches != 1) return std::nullopt;
  return found;
}

}  // namespace

std::string resolvePosixPath(std::string_view name) {
  std::string path = withSlashes(name);
  if (path.empty() || entryExists(path)) return path;

  std::string out;
  size_t i = 0;
  if (path[0] == '/') {
    out = "/";
    i = 1;
  }
  while (i <= path.size()) {
    size_t slash = path.find('/', i);
    bool last = slash == std::string::npos;
    std::string_view part = std::string_view(path).substr(i, last ? std::string::npos : slash - i);
    if (!part.empty() && part != "." && part != "..") {
      std::string candidate = out + std::string(part);
      if (entryExists(candidate)) {
        out = std::move(candidate);
      } else if (auto entry = uniqueEntryIgnoringCase(out, part)) {
        out += *entry;
      } else {
        // Not found: the rest stays as written.
        out += path.substr(i);
        return out;
      }
    } else {
      out += part;
    }
    if (last) break;
    out += '/';
    i = slash + 1;
  }
  return out;
}

std::string PosixFileSystem::actualName(std::string_view name) {
  std::string path = resolvePosixPath(name);
  struct stat st;
  if (path.empty() || ::stat(path.c_str(), &st) != 0 || S_ISDIR(st.st_mode)) return {};
  return path;
}

}  // namespace przelicz
