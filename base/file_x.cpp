#include "base/routines.h"
#include "core/call_frames.h"
#include "core/process.h"
#include "platform/file_names.h"
#include "platform/files.h"
#include "table/table_names.h"

namespace przelicz {

bool fileExists(Process& proc, const Value& name) {
  if (!name.isText()) return false;
  const std::string& n = name.asText();
  if (n.empty() || n.size() >= 255 || n.back() == '\\') return false;
  // The default directory and the search path are empty in this program, which means the
  // current directory only; a name with its own directory is looked up there alone. The
  // table layer opens tables by the same rule, so that a table this finds is the one opened.
  for (const std::string& candidate : lookupNames(proc.settings, n)) {
    if (proc.platform.files.exists(candidate)) return true;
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
