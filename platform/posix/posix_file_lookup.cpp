#include "platform/posix/posix_file_lookup.h"

#include <dirent.h>
#include <sys/stat.h>

#include <optional>

#include "platform/file_names.h"

namespace przelicz {

namespace {

bool entryExists(const std::string& path) {
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0;
}

// The single entry of `directory` equal to `part` without regard to case, if there is one.
std::optional<std::string> uniqueEntryIgnoringCase(const std::string& directory,
                                                   std::string_view part) {
  DIR* dir = ::opendir(directory.empty() ? "." : directory.c_str());
  if (!dir) return std::nullopt;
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

bool parentDirectoryExists(const std::string& path) {
  NameParts parts = splitName(path);
  if (parts.directory.empty()) return true;
  struct stat st;
  std::string dir(parts.directory);
  return ::stat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace przelicz
