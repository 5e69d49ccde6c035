/*
 * Creates a table in two stages: a temporary structure table is created and opened first, and only
 * then the target, whose fields come directly from the parsed definition. The work runs in a
 * high-numbered work area, and the caller's area is selected again on both the success and the
 * refusal paths. The order of closing and erasing matters throughout, because the steps act on
 * whichever area is current.
 */
#include "util/table_creation.h"

#include <optional>
#include <string>

#include "base/routines.h"
#include "core/call_frames.h"
#include "core/process.h"
#include "platform/system.h"
#include "table/commands.h"
#include "table/create_commands.h"
#include "util/creation_log.h"
#include "util/file_functions.h"
#include "util/table_definition.h"
#include "util/text_files.h"
#include "util/text_helpers.h"
#include "value/numeric_text.h"

namespace przelicz {

namespace {

constexpr int kFirstArea = 88, kLastArea = 98;
constexpr int kTemporaryNames = 100;
constexpr int kOpenAttempts = 5;

Value longInteger(int64_t n) { return Value::longInteger(n); }
Value text(std::string s) { return Value::text(std::move(s)); }

std::string temporaryName(Process& proc, const Value& number) {
  return "strukt" + STR2(proc, number).asText();
}

// Closes the current work area's table (whatever it is) and erases `file`, when it exists.
void eraseExisting(Process& proc, const std::string& file) {
  if (!FILE_X(proc, text(file)).asLogical()) return;
  // The close comes before the erase because the current area may be what holds the file open.
  if (USED(proc)) DBCLOSEAREA(proc);
  FERASE(proc, text(file));
}

// A temporary name whose file is absent or could be erased. The numbers run on past 99 to 00;
// after all 100 were held by files that stay, there is none.
std::optional<std::string> freeTemporaryName(Process& proc, std::string name) {
  for (int tries = 0; tries < kTemporaryNames; ++tries) {
    eraseExisting(proc, name + ".dbf");
    // The result of the erase is not used; looking for the file again decides whether the name is
    // free.
    if (!FILE_X(proc, text(name + ".dbf")).asLogical()) return name;
    // The prefix has six characters, so the digits start at index 6. "07" leads to 8; "99" leads
    // to 100, which STR2 turns into "00".
    const Value digits = VAL(proc, text(name.substr(6, 2)));
    name = temporaryName(proc, longInteger(digits.asInt64() + 1));
  }
  return std::nullopt;
}

Value structureUnavailable(Process& proc, int callerArea) {
  const Value message[] = {text("Plik strukt.dbf niedostepny")};
  _OKNO_(proc, message);
  DBSELECTAREA(proc, longInteger(callerArea));
  return Value::logical(false);
}

}  // namespace

Value TWORZ(Process& proc, std::span<const Value> args, std::source_location where) {
  RoutineFrame frame(proc, "TWORZ", where);
  const int callerArea = SELECT(proc);
  const std::string definition = textArgument(proc, args.empty() ? Value() : args[0], 1111, "AT");

  // A numeric zero counts as no number given. A third argument that is not numeric counts as given
  // and reaches STR2, which raises the argument error.
  const bool numbered = args.size() == 3 && !(args[2].isNumeric() && args[2].asDouble() == 0);
  const std::string first = temporaryName(
      proc, numbered ? args[2] : longInteger(proc.platform.system.localDateTime().second));
  const std::optional<std::string> PSTRUKT = freeTemporaryName(proc, first);
  // Running out of names ends the call here, before the existing target is erased.
  if (!PSTRUKT) return structureUnavailable(proc, callerArea);

  const TableDefinition parsed = parseTableDefinition(proc, definition);
  const std::string PLICZEK = parsed.tableName + ".dbf";
  // The caller's area is still selected here, so a table open in it is closed if the target file
  // exists.
  eraseExisting(proc, PLICZEK);

  // Stops at the first area without a table. If all are in use, area 98 stays selected and the
  // close after the loop frees it.
  for (int area = kFirstArea; area <= kLastArea; ++area) {
    DBSELECTAREA(proc, longInteger(area));
    if (!USED(proc)) break;
  }
  DBCLOSEAREA(proc);
  __DBCREATE(proc, text(*PSTRUKT));
  DBCLOSEAREA(proc);

  if (!NET_USE(proc, text(*PSTRUKT), text("strukt"), Value::logical(true),
               longInteger(kOpenAttempts))
           .asLogical()) {
    return structureUnavailable(proc, callerArea);
  }

  DBCLOSEAREA(proc);
  DBCREATE(proc, text(parsed.tableName), parsed.fields);
  DBCLOSEAREA(proc);
  // The temporary table was closed before the target was created, so its file is no longer held by
  // this area.
  FERASE(proc, text(*PSTRUKT + ".dbf"));
  DBSELECTAREA(proc, longInteger(callerArea));

  if (isDocumentTable(parsed.tableName)) {
    writeCreationLog(proc, creationLogEntry(proc, parsed.tableName, 1));
  }
  return Value::logical(true);
}

}  // namespace przelicz
