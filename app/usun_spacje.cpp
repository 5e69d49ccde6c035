/*
 * Builds a copy of a text character by character, skipping code 32 only; a non-text value gives an
 * empty text.
 */
#include "app/routines.h"
#include "runtime/core/call_frames.h"

namespace przelicz {

Value USUN_SPACJE(Process& proc, const Value& text) {
  RoutineFrame frame(proc, "USUN_SPACJE");
  if (!text.isText()) return Value::text("");
  std::string out;
  out.reserve(text.asText().size());
  for (char c : text.asText()) {
    if (c != ' ') out += c;
  }
  return Value::text(out);
}

}  // namespace przelicz
