/*
 * Sets the screen colours and builds two display texts, a centred line and a month heading. The
 * three routines don't call one another; the text builders return their result and draw nothing,
 * so output is left to the caller.
 */
#include <array>
#include <cmath>
#include <string_view>

#include "core/call_frames.h"
#include "core/process.h"
#include "core/text_compare.h"
#include "screen/screen.h"
#include "util/display_routines.h"
#include "util/text_helpers.h"

namespace przelicz {

Value MONITOR(Process& proc, std::span<const Value> args, std::source_location where) {
  RoutineFrame frame(proc, "MONITOR", where);
  SETCOLOR(proc, Value::text(args.empty() ? "W,W+" : "N/W"));
  return Value::logical(true);
}

Value CENTRUJ(Process& proc, const Value& text, std::source_location where) {
  RoutineFrame frame(proc, "CENTRUJ", where);
  const std::string s = textArgument(proc, text, 1111, "LEN");
  // Computed as a signed double because a text over 80 characters makes the difference negative: 5
  // characters give 37.5, cut to 37, while 100 give -10, which the next line turns into no
  // padding.
  const double half = std::trunc((80 - static_cast<double>(s.size())) / 2.0);
  const size_t pad = half < 1 ? 0 : static_cast<size_t>(half);
  return Value::text(std::string(pad, ' ') + s);
}

Value MIESIAC(Process& proc, const Value& month, const Value& year, std::source_location where) {
  RoutineFrame frame(proc, "MIESIAC", where);
  static constexpr std::array<std::string_view, 13> kNames = {
      "    Styczen", "       Luty", "     Marzec", "   Kwiecien", "        Maj",
      "   Czerwiec", "     Lipiec", "   Sierpien", "   Wrzesien", "Pazdziernik",
      "   Listopad", "   Grudzien", "  Trzynasty"};
  const std::string m = textArgument(proc, month, 1071, "=");
  std::string_view name = "nieznany   ";
  for (size_t i = 0; i < kNames.size(); ++i) {
    // Two digits with a leading zero, ended by a null: index 0 gives "01", index 12 gives "13".
    const char number[3] = {static_cast<char>('0' + (i + 1) / 10),
                            static_cast<char>('0' + (i + 1) % 10), 0};
    if (textEquals(proc.settings, m, number)) {
      name = kNames[i];
      break;
    }
  }
  // Read after the month, so when neither argument is text the month's error comes first.
  const std::string y = textArgument(proc, year, 1081, "+");
  return Value::text(std::string(name) + " '" + y);
}

}  // namespace przelicz
