#include "table/commands.h"

#include <string>

#include "core/on_exit.h"
#include "core/process.h"
#include "platform/file_names.h"
#include "table/table_errors.h"
#include "table/table_names.h"
#include "table/work_area.h"
#include "table/work_area_registry.h"

namespace przelicz {

namespace {

std::string upperFirst(std::string_view text, size_t limit) {
  return upperAscii(text.substr(0, limit));
}

void closeArea(Process& proc, int n) {
  WorkAreaRegistry& registry = tables(proc);
  WorkArea* area = registry.at(n);
  if (!area) return;
  // The number is emptied even when the error handling unwinds out of the close.
  OnExit remove([&registry, n] { registry.remove(n); });
  area->closeTable();
}

}  // namespace

WorkArea* currentWorkArea(Process& proc) { return tables(proc).current(); }

void DBUSEAREA(Process& proc, const Value& newArea, const Value& driver, const Value& fileName,
               const Value& alias, const Value& shared, const Value& readOnly,
               const Value& codePage, std::source_location where) {
  proc.frames.markLine(where);
  inner::DBUSEAREA(proc, newArea, driver, fileName, alias, shared, readOnly, codePage);
}

void inner::DBUSEAREA(Process& proc, const Value& newArea, const Value& driver,
                      const Value& fileName, const Value& alias, const Value& shared,
                      const Value& readOnly, const Value& codePage) {
  (void)codePage;  // every table is read in the program's own code page
  WorkAreaRegistry& registry = tables(proc);
  proc.netErr = false;
  bool inNewArea = newArea.isLogical() && newArea.asLogical();
  if (!inNewArea) closeArea(proc, registry.currentNumber());

  std::string driverText = driver.isText() && !driver.asText().empty()
                               ? upperFirst(driver.asText(), 32)
                               : std::string(kDefaultDriverName);
  if (!fileName.isText() || fileName.asText().empty()) {
    raiseCommandError(proc, kErrArg, kSubNoFileName, "DBUSEAREA", false);
    return;
  }
  // The whole name, however long: a name cut to fit would open another table. One that the
  // platform cannot hold is refused by the open itself, with the open error.
  std::string file = fileName.asText();

  std::string aliasText = alias.isText() ? normalizeAlias(alias.asText()) : std::string();
  if (aliasText.empty()) aliasText = normalizeAlias(namePart(file));
  // An alias that stands for a number (one starting with a digit too) is "in use" before
  // it is looked at for illegal characters.
  if (registry.numberForAlias(aliasText)) {
    raiseCommandError(proc, kErrAliasDup, kSubAliasInUse, aliasText, true);
    return;
  }
  if (!validAlias(aliasText)) {
    raiseCommandError(proc, kErrAliasChars, kSubAliasIllegal, aliasText, true);
    return;
  }
  if (inNewArea) registry.select(registry.lowestEmpty());

  std::optional<Driver> chosen = driverFromName(driverText);
  if (!chosen) {
    raiseCommandError(proc, kErrArg, kSubBadDriver, "DBUSEAREA", false);
    return;
  }
  if (!hasExtension(file)) file += kTableExtension;

  OpenInfo info;
  info.fileName = file;
  info.alias = aliasText;
  info.shared = shared.isLogical() ? shared.asLogical() : !proc.settings.exclusive;
  info.readOnly = readOnly.isLogical() && readOnly.asLogical();

  int number = registry.currentNumber();
  WorkArea& area = registry.place(proc, number, *chosen);
  OnExit cleanup([&proc, number] {
    proc.netErr = true;
    tables(proc).remove(number);
  });
  if (area.openTable(info)) cleanup.dismiss();
}

void DBUSEAREA(Process& proc, bool newArea, std::string_view driver, std::string_view fileName,
               std::string_view alias, bool shared, bool readOnly, std::source_location where) {
  proc.frames.markLine(where);
  // An empty driver or alias becomes NIL and so takes its default. The file name is passed as text
  // even when empty, which ends in the argument error.
  inner::DBUSEAREA(proc, Value::logical(newArea), driver.empty() ? Value() : Value::text(driver),
                   Value::text(fileName), alias.empty() ? Value() : Value::text(alias),
                   Value::logical(shared), Value::logical(readOnly));
}

void DBCLOSEAREA(Process& proc, std::source_location where) {
  proc.frames.markLine(where);
  inner::DBCLOSEAREA(proc);
}

void inner::DBCLOSEAREA(Process& proc) { closeArea(proc, tables(proc).currentNumber()); }

bool NETERR(Process& proc, const Value& newValue) {
  if (newValue.isLogical()) proc.netErr = newValue.asLogical();
  return proc.netErr;
}

int SELECT(Process& proc) { return tables(proc).currentNumber(); }

int SELECT(Process& proc, const Value& alias) {
  if (!alias.isText()) return 0;
  return tables(proc).numberForAlias(alias.asText()).value_or(0);
}

bool USED(Process& proc) { return tables(proc).current() != nullptr; }

void DBSELECTAREA(Process& proc, const Value& area, std::source_location where) {
  proc.frames.markLine(where);
  WorkAreaRegistry& registry = tables(proc);
  // A value that is neither text nor number leaves this at 0, which selects the lowest empty
  // number below.
  int64_t n = 0;
  if (area.isText()) {
    std::optional<ErrorRecord> error;
    // The alias is looked up again after each Retry, so the error handling can open the wanted
    // table and let the command go on. The error record is built once and reused in every round.
    for (;;) {
      std::optional<int> number = registry.numberForAlias(area.asText());
      if (number) {
        n = *number;
        break;
      }
      if (!error) {
        error = makeError(proc, {.genCode = kErrNoAlias,
                                 .subCode = kSubAliasMissing,
                                 .subsystem = "BASE",
                                 .operation = area.asText(),
                                 .flags = kCanRetry});
      }
      if (raiseError(proc, *error) != ErrorAnswer::Retry) return;
    }
  } else if (area.isNumeric()) {
    n = area.asInt64();
  }
  // The range is tested in 64 bits before the cast, so a huge number cannot wrap into a valid
  // area: 3 selects area 3, while 70000 selects the lowest empty one.
  registry.select(n >= 1 && n <= WorkAreaRegistry::kLastArea ? static_cast<int>(n)
                                                             : registry.lowestEmpty());
}

void closeAllTables(Process& proc) {
  WorkAreaRegistry& registry = tables(proc);
  // Every table is closed even when the error handling asks to quit while one of them is
  // being closed; that request is passed on once all are closed.
  bool wasQuitting = proc.quitRequested;
  bool quit = false;
  for (int n : registry.usedNumbers()) {
    try {
      closeArea(proc, n);
    } catch (const QuitSignal&) {
      quit = true;
    }
  }
  // A process that was already quitting gets no second signal, so its shutdown is not interrupted.
  if (quit && !wasQuitting) throw QuitSignal{};
}

}  // namespace przelicz
