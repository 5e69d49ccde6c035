#include "table/create_commands.h"

#include <string>

#include "core/process.h"
#include "platform/file_names.h"
#include "table/commands.h"
#include "table/table_errors.h"
#include "table/table_names.h"
#include "table/work_area.h"
#include "table/work_area_registry.h"

namespace przelicz {

namespace {

constexpr int kTemporaryAliases = 999;

std::string upperFirst(std::string_view text, size_t limit) {
  return upperAscii(text.substr(0, limit));
}

bool entryWellFormed(const Value& entry) {
  if (!entry.isArray()) return false;
  const ValueArray& e = entry.asArray();
  // The size is tested first because the four elements are read right after. {"NAME", "C", 10} is
  // refused and {"NAME", "C", 10, 0} passes; further elements are ignored. Whether type and length
  // make sense is left to fieldsFromList.
  return e.size() >= 4 && e[0].isText() && e[1].isText() && e[2].isNumeric() && e[3].isNumeric();
}

bool argumentsWellFormed(const std::string& fileName, const Value& fieldList) {
  if (fileName.empty() || !fieldList.isArray() || fieldList.asArray().empty()) return false;
  // The whole list is checked before any area or file is touched.
  for (const Value& entry : fieldList.asArray()) {
    if (!entryWellFormed(entry)) return false;
  }
  return true;
}

// The first temporary alias that stands for no number, or nothing when all are taken.
std::optional<std::string> temporaryAlias(const WorkAreaRegistry& registry) {
  // Tries __DBCREATE1, __DBCREATE2 and so on up to 999; a number above 1 is needed when an earlier
  // alias is still taken.
  for (int i = 1; i <= kTemporaryAliases; ++i) {
    std::string alias = "__DBCREATE" + std::to_string(i);
    if (!registry.numberForAlias(alias)) return alias;
  }
  return std::nullopt;
}

}  // namespace

Value DBCREATE(Process& proc, const Value& fileName, const Value& fieldList, const Value& driver,
               const Value& keepOpen, const Value& alias, const Value& codePage,
               std::source_location where) {
  proc.frames.markLine(where);
  return inner::DBCREATE(proc, fileName, fieldList, driver, keepOpen, alias, codePage);
}

Value inner::DBCREATE(Process& proc, const Value& fileName, const Value& fieldList,
                      const Value& driver, const Value& keepOpen, const Value& alias,
                      const Value& codePage) {
  (void)codePage;  // tables are written in the program's own code page
  WorkAreaRegistry& registry = tables(proc);
  proc.netErr = false;
  const bool open = keepOpen.isLogical();
  const Value failed = open ? Value::logical(false) : Value();

  // The whole name, however long: a name cut to fit would replace another table. One that
  // the platform cannot hold is refused by the create itself, with the create error.
  std::string file = fileName.isText() ? fileName.asText() : std::string();
  if (!argumentsWellFormed(file, fieldList)) {
    raiseCommandError(proc, kErrArg, kSubCreateArgument, "DBCREATE", false);
    return failed;
  }
  const int remembered = registry.currentNumber();
  std::string driverText = driver.isText() && !driver.asText().empty()
                               ? upperFirst(driver.asText(), 32)
                               : std::string(kDefaultDriverName);
  std::string aliasText;
  if (open) {
    aliasText = alias.isText() ? normalizeAlias(alias.asText()) : std::string();
    if (aliasText.empty()) aliasText = normalizeAlias(namePart(file));
    if (!validAlias(aliasText)) {
      raiseCommandError(proc, kErrAliasChars, kSubAliasIllegal, aliasText, true);
      return failed;
    }
  }
  std::optional<std::string> temporary = temporaryAlias(registry);
  if (!temporary) {
    raiseCommandError(proc, kErrAliasDup, kSubAliasInUse, "", true);
    return failed;
  }
  if (open && !keepOpen.asLogical()) {
    inner::DBCLOSEAREA(proc);
  } else {
    registry.select(registry.lowestEmpty());
  }
  if (open && registry.numberForAlias(aliasText)) {
    registry.select(remembered);
    raiseCommandError(proc, kErrAliasDup, kSubAliasInUse, aliasText, true);
    return failed;
  }
  std::optional<Driver> chosen = driverFromName(driverText);
  if (!chosen) {
    registry.select(remembered);
    raiseCommandError(proc, kErrCreate, kSubBadDriver, "DBCREATE", false);
    return failed;
  }
  if (!hasExtension(file)) file += kTableExtension;

  const int number = registry.currentNumber();
  // The creating work area is removed and its temporary alias freed however this ends,
  // also when the error handling unwinds the stack.
  struct Creation {
    Process& proc;
    int number;
    int remembered;
    std::string alias;
    bool registered = false;
    bool restore = true;
    ~Creation() {
      tables(proc).remove(number);
      if (registered) tables(proc).freeAlias(alias);
      if (restore) tables(proc).select(remembered);
    }
  } creation{proc, number, remembered, *temporary};
  WorkArea& area = registry.place(proc, number, *chosen);
  if (!registry.registerAlias(*temporary, number)) return failed;
  creation.registered = true;
  if (!area.fieldsFromList(fieldList)) {
    raiseCommandError(proc, kErrCreate, kSubBadDriver, "DBCREATE", false);
    return failed;
  }
  if (!area.createTable(file)) return failed;
  // The new files reach the disk before anyone opens them.
  area.commitTable();
  if (!open) return Value();

  // With keepOpen false the number chosen for the creation stays current; with true the
  // lowest empty one is chosen again (the creating area is gone by then). A reopen that
  // fails (or is ended by the error handling) makes the remembered number current again,
  // as every other failure does; with keepOpen false that is the number chosen anyway.
  registry.remove(number);
  registry.freeAlias(*temporary);
  creation.registered = false;
  if (keepOpen.asLogical()) registry.select(registry.lowestEmpty());
  const int target = registry.currentNumber();
  creation.number = target;
  WorkArea& opened = registry.place(proc, target, *chosen);
  OpenInfo info{.fileName = file, .alias = aliasText, .shared = !proc.settings.exclusive};
  if (opened.openTable(info)) {
    creation.number = 0;  // nothing to remove
    creation.restore = false;
    return Value::logical(true);
  }
  proc.netErr = true;
  return Value::logical(false);
}

Value __DBCREATE(Process& proc, const Value& fileName, const Value& fromFile, const Value& driver,
                 const Value& newArea, const Value& alias, const Value& codePage,
                 std::source_location where) {
  (void)fromFile;
  proc.frames.markLine(where);
  const bool inNewArea = newArea.isLogical() && newArea.asLogical();
  // DBUSEAREA would close this table too, but only after the creation; here it is closed before
  // the new file is written.
  if (USED(proc) && !inNewArea) inner::DBCLOSEAREA(proc);
  auto field = [](const char* name, const char* type, int length) {
    return Value::array(
        {Value::text(name), Value::text(type), Value::integer(length), Value::integer(0)});
  };
  Value structure = Value::array({field("FIELD_NAME", "C", 10), field("FIELD_TYPE", "C", 1),
                                  field("FIELD_LEN", "N", 3), field("FIELD_DEC", "N", 3)});
  try {
    // Without keepOpen the creation leaves the same work area current, so the open below starts
    // from the caller's selection. The alias is needed only by that open.
    inner::DBCREATE(proc, fileName, structure, driver, Value(), Value(), codePage);
    inner::DBUSEAREA(proc, Value::logical(inNewArea), driver, fileName, alias, Value(), Value());
  } catch (const BreakSignal&) {
    // Closes whatever table is current at that moment; closeArea does nothing if there is none.
    inner::DBCLOSEAREA(proc);
    throw;
  }
  return Value::logical(USED(proc));
}

}  // namespace przelicz
