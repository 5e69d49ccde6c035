/*
 * Turns an error record into the texts shared by the error dialog, the report and the log.
 * ERRORMESSAGE builds the headline without arguments or system code, which DEFERROR adds itself.
 * errorArgumentList numbers the arguments and asks valueAsReportText for the text of each one that
 * is not NIL.
 */
#include "runtime/error_message.h"

#include <cstdio>

#include "core/process.h"
#include "table/day_number.h"
#include "value/numeric_text.h"

namespace przelicz {

namespace {

// A date as eight digits, year, month and day; the empty date as spaces.
std::string dateDigits(int32_t day) {
  int y = 0, m = 0, d = 0;
  // Eight spaces keep the width of a real date when the day number yields none.
  if (!dateFromDayNumber(day, y, m, d)) return "        ";
  char buf[32];
  std::snprintf(buf, sizeof buf, "%04d%02d%02d", y, m, d);
  return buf;
}

}  // namespace

std::string ERRORMESSAGE(const ErrorRecord& e) {
  // Severity 1 and below reads as a warning.
  std::string m = e.severity > 1 ? "Error " : "Warning ";
  m += e.subsystem;
  m += "/" + std::to_string(e.subCode);
  m += "  " + e.description;
  if (!e.filename.empty()) {
    m += ": " + e.filename;
  } else if (!e.operation.empty()) {
    m += ": " + e.operation;
  }
  return m;
}

std::string valueAsReportText(Process& proc, const Value& v) {
  switch (v.kind()) {
    case Kind::Text:
      return v.asText();
    case Kind::Integer:
    case Kind::Long:
    case Kind::Double:
      return inner::STR(proc, v).asText();
    case Kind::Logical:
      return v.asLogical() ? ".T." : ".F.";
    case Kind::Date:
      return dateDigits(v.asDate());
    case Kind::Array:
      // Only the element count is shown; nested values are not visited, so even an array
      // containing itself ends here.
      return "{ Array of " + std::to_string(v.asArray().size()) + " Items }";
    case Kind::Block:
      return "{|| Block }";
    case Kind::Object:
      return "{ ERROR Object }";
    case Kind::Nil:
      return "NIL";
  }
  return "";
}

std::string errorArgumentList(Process& proc, const Value& args) {
  std::string out;
  // Anything but an array gives an empty list, so the log can print its label regardless.
  if (!args.isArray()) return out;
  const ValueArray& items = args.asArray();
  for (size_t i = 0; i < items.size(); ++i) {
    char pos[24];
    // Positions count from 1 and are padded to two characters, as in "[ 1]" and "[12]".
    std::snprintf(pos, sizeof pos, "%2zu", i + 1);
    out += " [";
    out += pos;
    out += "] = Type: ";
    out += items[i].typeLetter();
    if (!items[i].isNil()) out += " Val: " + valueAsReportText(proc, items[i]);
  }
  return out;
}

}  // namespace przelicz
