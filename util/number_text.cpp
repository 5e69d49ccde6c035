/*
 * Turns numbers into fixed-width text with STR, then puts zeros where STR padded with spaces.
 */
#include "core/call_frames.h"
#include "core/process.h"
#include "util/text_files.h"
#include "value/numeric_text.h"

namespace przelicz {

Value STR2(Process& proc, const Value& number, std::source_location where) {
  RoutineFrame frame(proc, "STR2", where);
  Value t = STR(proc, number, Value::integer(2));
  if (!number.isNumeric()) return t;  // what the error handler substituted
  // For 5, width 2 gives " 5", so the digit is formatted again at width 1 and becomes "05"; -5
  // fills both columns and stays.
  if (t.isText() && t.asText().starts_with(' ')) {
    t = Value::text("0" + STR(proc, number, Value::integer(1)).asText());
  }
  // Tested last, so it also replaces the overflow stars STR gives for 100.
  if (number.asDouble() == 0 || number.asDouble() > 99) t = Value::text("00");
  return t;
}

Value STR3(Process& proc, const Value& number, std::source_location where) {
  RoutineFrame frame(proc, "STR3", where);
  const Value t = STR(proc, number, Value::integer(3));
  if (!t.isText()) return t;
  std::string out = t.asText();
  for (char& c : out) {
    if (c == ' ') c = '0';
  }
  return Value::text(out);
}

}  // namespace przelicz
