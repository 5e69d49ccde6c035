/*
 * Tests whether a file exists by asking the platform's file layer. FILE_X strips the spaces from
 * the name and tries it through fileExists, first in upper case, then in lower case. fileExists
 * rejects unusable names and then looks in one place, or in the default directory and along the
 * search path when either setting is filled.
 */
#include "base/routines.h"
#include "core/call_frames.h"
#include "core/process.h"
#include "platform/files.h"

namespace przelicz {

namespace {

std::string withCase(std::string text, bool upper) {
  for (char& c : text) {
    if (upper && c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
    if (!upper && c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  }
  return text;
}

}  // namespace

bool fileExists(Process& proc, const Value& name) {
  if (!name.isText()) return false;
  const std::string& n = name.asText();
  if (n.empty() || n.size() >= 255 || n.back() == '\\') return false;
  // The default directory and the search path are empty in this program, which means the
  // current directory only; a name with its own directory is looked up there alone.
  const Settings& s = proc.settings;
  // A colon counts too, so a name like C:AS.DBF is not joined to another directory.
  bool hasDirectory = n.find_first_of("\\/:") != std::string::npos;
  if (hasDirectory || (s.defaultDir.empty() && s.path.empty()))
    return proc.platform.files.exists(n);
  auto join = [](const std::string& dir, const std::string& file) {
    if (dir.empty()) return file;
    char last = dir.back();
    return (last == '\\' || last == '/' || last == ':') ? dir + file : dir + "\\" + file;
  };
  if (proc.platform.files.exists(join(s.defaultDir, n))) return true;
  // Entries are tried from left to right and the first hit wins; empty ones are skipped, so "A;;B"
  // tries A, then B.
  std::string_view rest = s.path;
  while (!rest.empty()) {
    size_t end = rest.find_first_of(";,");
    std::string dir(rest.substr(0, end));
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    if (!dir.empty() && proc.platform.files.exists(join(dir, n))) return true;
  }
  return false;
}

Value FILE_X(Process& proc, const Value& name, std::source_location where) {
  RoutineFrame frame(proc, "FILE_X", where);
  Value bare = USUN_SPACJE(proc, name);
  const std::string& text = bare.asText();
  // As.Dbf is tried as AS.DBF and as as.dbf, not as written, which matters where file names
  // respect case.
  if (fileExists(proc, Value::text(withCase(text, true)))) return Value::logical(true);
  return Value::logical(fileExists(proc, Value::text(withCase(text, false))));
}

}  // namespace przelicz
