/*
 * Works on the text of file names and aliases alone, without asking whether a file exists. The
 * file-name functions share lastPartStart, so a dot in a directory name is not taken for an
 * extension. lookupNames joins a bare name to each directory from searchDirectories and keeps
 * their order, the default directory first.
 */
#include "table/table_names.h"

#include "platform/file_names.h"

namespace przelicz {

namespace {

bool isSeparator(char c) { return c == '\\' || c == '/' || c == ':'; }

// The index after the last separator, 0 when there is none. A colon counts, so "C:list" gives 2.
size_t lastPartStart(std::string_view name) {
  for (size_t i = name.size(); i > 0; --i) {
    if (isSeparator(name[i - 1])) return i;
  }
  return 0;
}

bool isLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

bool hasExtension(std::string_view fileName) {
  return fileName.find('.', lastPartStart(fileName)) != std::string_view::npos;
}

bool hasDirectoryPart(std::string_view fileName) { return lastPartStart(fileName) != 0; }

std::string_view namePart(std::string_view fileName) {
  std::string_view last = fileName.substr(lastPartStart(fileName));
  size_t dot = last.rfind('.');
  return dot == std::string_view::npos ? last : last.substr(0, dot);
}

std::string withExtension(std::string_view fileName, std::string_view extension) {
  size_t start = lastPartStart(fileName);
  // The last dot may lie in the directory: in "dir.x\list" it is at 3, before the start at 6, so
  // the extension is appended and nothing is cut.
  size_t dot = fileName.rfind('.');
  std::string out(
      fileName.substr(0, dot != std::string_view::npos && dot >= start ? dot : fileName.size()));
  out += extension;
  return out;
}

std::string normalizeAlias(std::string_view text) {
  std::string out = upperAscii(text);
  while (!out.empty() && out.back() == ' ') out.pop_back();
  if (out.size() > 32) out.resize(32);
  return out;
}

// Judges the first word only: leading spaces are skipped and the check stops at the next space.
// Empty or blank text is refused.
bool validAlias(std::string_view alias) {
  size_t i = 0;
  while (i < alias.size() && alias[i] == ' ') ++i;
  if (i == alias.size() || !(isLetter(alias[i]) || alias[i] == '_')) return false;
  for (++i; i < alias.size() && alias[i] != ' '; ++i) {
    if (!(isLetter(alias[i]) || isDigit(alias[i]) || alias[i] == '_')) return false;
  }
  return true;
}

std::vector<std::string> searchDirectories(const Settings& settings) {
  // Kept even when empty; lookupNames then tries the name as it stands.
  std::vector<std::string> dirs{settings.defaultDir};
  std::string_view path = settings.path;
  while (!path.empty()) {
    size_t end = path.find_first_of(";,");
    // Without a further separator `end` is npos and this takes the whole rest. "a; b,,c" yields a,
    // b and c.
    std::string_view dir = path.substr(0, end);
    while (!dir.empty() && dir.front() == ' ') dir.remove_prefix(1);
    while (!dir.empty() && dir.back() == ' ') dir.remove_suffix(1);
    if (!dir.empty()) dirs.emplace_back(dir);
    if (end == std::string_view::npos) break;
    path.remove_prefix(end + 1);
  }
  return dirs;
}

std::string inDirectory(std::string_view directory, std::string_view name) {
  std::string out(directory);
  // A directory such as "D:" already ends in a separator and gets no backslash.
  if (!out.empty() && !isSeparator(out.back())) out += '\\';
  out += name;
  return out;
}

std::vector<std::string> lookupNames(const Settings& settings, std::string_view name) {
  if (hasDirectoryPart(name)) return {std::string(name)};
  std::vector<std::string> names;
  for (const std::string& dir : searchDirectories(settings)) {
    names.push_back(dir.empty() ? std::string(name) : inDirectory(dir, name));
  }
  return names;
}

}  // namespace przelicz
