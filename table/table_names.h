// Names of tables and aliases: extensions, the name part of a file name, the rules for
// aliases and the directories where a file without a directory part is looked for.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "core/settings.h"

namespace przelicz {

// Whether the last part of the name (after the last \ / or :) holds a ".".
bool hasExtension(std::string_view fileName);
// Whether the name has a directory or drive part.
bool hasDirectoryPart(std::string_view fileName);
// The last part of the name without its extension.
std::string_view namePart(std::string_view fileName);
// The name with its extension (if any) replaced by `extension`.
std::string withExtension(std::string_view fileName, std::string_view extension);

// An alias as it is stored and compared: upper case (ASCII letters), without trailing
// spaces, at most 32 characters.
std::string normalizeAlias(std::string_view text);
// After leading spaces, a letter or "_", then letters, digits or "_" up to the end or up
// to a space.
bool validAlias(std::string_view alias);

// Where a name without a directory part is looked for, in order: the default directory
// (empty: the current one) and the directories of the search path. The path's entries are
// separated by ";" or ","; blanks around an entry are not part of it, and an entry left
// empty names no directory. A ":" separates no entries: it ends a drive ("D:").
std::vector<std::string> searchDirectories(const Settings& settings);
// `directory` and `name` joined with a "\\" unless the directory is empty or already ends
// in "\\", "/" or ":".
std::string inDirectory(std::string_view directory, std::string_view name);
// The names a file called `name` is looked for under, in order: the name alone when it has
// a directory or drive part, otherwise the name in each search directory. Opening a table
// and the program's existence test both look by it.
std::vector<std::string> lookupNames(const Settings& settings, std::string_view name);

}  // namespace przelicz
