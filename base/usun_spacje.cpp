/*
 * Copies all characters but code 32 into a new text; the result is a text for any argument, which
 * FILE_X relies on.
 */
#include "base/routines.h"
#include "core/call_frames.h"

namespace przelicz {

Value USUN_SPACJE(Process& proc, const Value& text, std::source_location where) {
  RoutineFrame frame(proc, "USUN_SPACJE", where);
  if (!text.isText()) return Value::text("");
  std::string out;
  out.reserve(text.asText().size());
  for (char c : text.asText()) {
    if (c != ' ') out += c;
  }
  return Value::text(out);
}

}  // namespace przelicz
